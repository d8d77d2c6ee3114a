// A command engine for the transport's tests: the real engine's units with a
// few test commands in the "Debug" category. It is built as OvelSettingsCmd
// into a folder of its own, beside a copy of the command server.
#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/category_tree.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/params.h>

#include <ovelbase/Command.h>

#include "engine_seams.h"

#include <ovel/busy_mark.h>

#include <windows.h>

#include <atomic>
#include <string>

namespace {

constexpr const char* kXmlNotifyKey = "__ENABLE_XML_NOTIFY__";

std::atomic<DWORD> g_clock_offset{0};
DWORD OffsetTick() { return ::GetTickCount() + g_clock_offset.load(); }

struct TestCmd {
    // Every kind of parameter, copied to the results (Value + 1 for the number).
    class Echo : public Command {
    public:
        Echo() {
            SetDesc(L"Echoes its parameters");
            AddParam(L"Value", OVELCMD_TYPE_VALUE, L"a number");
            AddParam(L"Text", OVELCMD_TYPE_STRING, L"a text");
            AddParam(L"Numbers", OVELCMD_TYPE_VALUE_ARRAY, L"numbers");
            AddParam(L"Texts", OVELCMD_TYPE_STRING_ARRAY, L"texts");
            AddResult(L"Out", OVELCMD_TYPE_VALUE, L"Value + 1");
            AddResult(L"OutText", OVELCMD_TYPE_STRING, L"the text");
            AddResult(L"OutNumbers", OVELCMD_TYPE_VALUE_ARRAY, L"the numbers");
            AddResult(L"OutTexts", OVELCMD_TYPE_STRING_ARRAY, L"the texts");
        }
        Command* GetInstance() override { return new Echo; }
        void Run() override {
            SetResult(0, ovelcmd::ParamOr(*this, 0, 0) + 1);
            std::wstring text;
            GetParam(1, text);
            SetResult(1, text);
            int count = 0;
            for (int j = 0; j < 4; ++j) {
                int element = 0;
                try {
                    GetParam(2, j, element);
                } catch (...) {
                    break;
                }
                SetResult(2, j, element);
                count = j + 1;
            }
            SetResultArraySize(2, count);
            count = 0;
            for (int j = 0; j < 4; ++j) {
                std::wstring element;
                GetParam(3, j, element);
                if (element.empty()) break;
                SetResult(3, j, element);
                count = j + 1;
            }
            SetResultArraySize(3, count);
        }
    };

    // Asks for XML notification; its second result is an array, so its
    // text result is the second Result of a notification.
    class Notify : public Command {
    public:
        Notify() {
            SetDesc(L"Notifies as XML");
            AddParam(L"Count", OVELCMD_TYPE_VALUE, L"a number");
            AddParam(L"Text", OVELCMD_TYPE_STRING, L"a text");
            // Results named apart from the parameters: a shared name is one value.
            AddResult(L"CountOut", OVELCMD_TYPE_VALUE, L"the number");
            AddResult(L"Pair", OVELCMD_TYPE_VALUE_ARRAY, L"two numbers");
            AddResult(L"TextOut", OVELCMD_TYPE_STRING, L"the text");
            AddEvent(L"Code", OVELCMD_TYPE_VALUE, L"7");
            AddEvent(L"Note", OVELCMD_TYPE_STRING, L"a note");
            AddEvent(L"List", OVELCMD_TYPE_VALUE_ARRAY, L"numbers");
            AddEvent(L"Words", OVELCMD_TYPE_STRING_ARRAY, L"texts");
            setValue(kXmlNotifyKey, 1);
        }
        Command* GetInstance() override { return new Notify; }
        void Run() override {
            SetResult(0, ovelcmd::ParamOr(*this, 0, 0));
            SetResult(1, 0, 5);
            SetResult(1, 1, 6);
            SetResultArraySize(1, 2);
            std::wstring text;
            GetParam(1, text);
            SetResult(2, text);
            SetEvent(0, 7);
            SetEvent(1, std::wstring(L"event  note"));
            SetEvent(2, 0, 11);
            SetEvent(2, 1, 12);
            SetEventArraySize(2, 2);
            SetEvent(3, 0, std::wstring(L"w0"));
            SetEvent(3, 1, std::wstring(L"w1"));
            SetEventArraySize(3, 2);
        }
    };

    // Still running when Run returns, until its flag is cleared.
    class Report : public Command {
    public:
        Report() {
            SetDesc(L"Keeps running");
            AddResult(L"Stage", OVELCMD_TYPE_VALUE, L"1 once run");
            setValue(kXmlNotifyKey, 1);
        }
        Command* GetInstance() override { return new Report; }
        void Run() override {
            SetResult(0, 1);
            SetRunFlag(true);
        }
    };

    // A text result of Size characters, as XML notification when Notify is 1.
    class Big : public Command {
    public:
        Big() {
            SetDesc(L"A long text");
            AddParam(L"Size", OVELCMD_TYPE_VALUE, L"characters");
            AddParam(L"Notify", OVELCMD_TYPE_VALUE, L"1: notify as XML");
            AddResult(L"Text", OVELCMD_TYPE_STRING, L"Size times x");
        }
        Command* GetInstance() override { return new Big; }
        void Run() override {
            const int size = ovelcmd::ParamOr(*this, 0, 0);
            SetResult(0, std::wstring(static_cast<std::size_t>(size > 0 ? size : 0), L'x'));
            if (ovelcmd::ParamOr(*this, 1, 0) == 1) setValue(kXmlNotifyKey, 1);
        }
    };

    // Needs elevation.
    class Shielded : public Command {
    public:
        Shielded() {
            SetDesc(L"Needs elevation");
            AddResult(L"Ran", OVELCMD_TYPE_VALUE, L"1 once run");
            EnableShield(true);
        }
        Command* GetInstance() override { return new Shielded; }
        void Run() override { SetResult(0, 1); }
    };

    // Keeps the server's thread as a long command does: until the event of
    // that name is set, at most Milliseconds. Result 1 when the event ended it.
    class Hold : public Command {
    public:
        Hold() {
            SetDesc(L"Keeps the thread");
            AddParam(L"Milliseconds", OVELCMD_TYPE_VALUE, L"at most");
            AddParam(L"Event", OVELCMD_TYPE_STRING, L"the name of the event that ends it");
            AddResult(L"Released", OVELCMD_TYPE_VALUE, L"1: by the event");
        }
        Command* GetInstance() override { return new Hold; }
        void Run() override {
            std::wstring name;
            GetParam(1, name);
            HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
            const DWORD limit = static_cast<DWORD>(ovelcmd::ParamOr(*this, 0, 0));
            const bool released = event && ::WaitForSingleObject(event, limit) == WAIT_OBJECT_0;
            if (event) ::CloseHandle(event);
            else ::Sleep(limit);
            SetResult(0, released ? 1 : 0);
        }
    };

    // A command of Count steps, each a wait (at most Milliseconds) for one
    // setting of the auto-reset event of that name, as program waits one
    // after another are. Result: the steps that ended by the event.
    class Steps : public Command {
    public:
        Steps() {
            SetDesc(L"Waits step by step");
            AddParam(L"Milliseconds", OVELCMD_TYPE_VALUE, L"at most, each step");
            AddParam(L"Event", OVELCMD_TYPE_STRING, L"the name of the event that ends a step");
            AddParam(L"Count", OVELCMD_TYPE_VALUE, L"steps");
            AddResult(L"Released", OVELCMD_TYPE_VALUE, L"steps ended by the event");
        }
        Command* GetInstance() override { return new Steps; }
        void Run() override {
            std::wstring name;
            GetParam(1, name);
            HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
            const DWORD limit = static_cast<DWORD>(ovelcmd::ParamOr(*this, 0, 0));
            int released = 0;
            for (int i = 0; event && i < ovelcmd::ParamOr(*this, 2, 0); ++i)
                if (ovel::WaitAsWorkStep(event, limit) == WAIT_OBJECT_0) ++released;
            if (event) ::CloseHandle(event);
            SetResult(0, released);
        }
    };

    // Moves the engine's clock on, so the 45 s sweep can be reached at once.
    class AdvanceClock : public Command {
    public:
        AdvanceClock() {
            SetDesc(L"Moves the engine's clock");
            AddParam(L"Milliseconds", OVELCMD_TYPE_VALUE, L"how far");
        }
        Command* GetInstance() override { return new AdvanceClock; }
        void Run() override {
            g_clock_offset += static_cast<DWORD>(ovelcmd::ParamOr(*this, 0, 0));
            ovelcmd::seams::SetTickSource(&OffsetTick);
        }
    };
};

void RegisterTestCommands() {
    ovelcmd::CategoryRecord* debug = ovelcmd::FindCategoryById(L"Debug");
    if (!debug) return;
    for (Command* prototype :
         {static_cast<Command*>(new TestCmd::Echo), static_cast<Command*>(new TestCmd::Notify),
          static_cast<Command*>(new TestCmd::Report), static_cast<Command*>(new TestCmd::Big),
          static_cast<Command*>(new TestCmd::Shielded), static_cast<Command*>(new TestCmd::AdvanceClock)})
        ovelcmd::AddCommandToCategory(*debug, prototype);
    // Beside them, so that the walk of the Debug category stays as it was.
    if (ovelcmd::CategoryRecord* ui = ovelcmd::FindCategoryById(L"UI"))
        for (Command* prototype : {static_cast<Command*>(new TestCmd::Hold), static_cast<Command*>(new TestCmd::Steps)})
            ovelcmd::AddCommandToCategory(*ui, prototype);
}

}  // namespace

// As the engine's own entry: the detach frees only the catalogue's memory
// (OVELCMD_Release is the binder's, before it frees the module).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) ovelcmd::ReleaseCatalogue();
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    ovelcmd::SetModuleInstance(instance);
    ovelcmd::BuildCommandCatalogue();
    try {
        RegisterTestCommands();
    } catch (...) {
        ::OutputDebugStringW(L"Test engine: the Debug commands could not be registered\n");
    }
    return TRUE;
}
