// Runs the named-command helpers over the public API, loaded from the path
// in its first argument, in the folder this program was copied to, and tells
// what each action read. The API functions the helpers call are forwarded to
// the loaded library.
#include <ovelapi/named_command.h>

#include <windows.h>

#include "probe_io.h"

#include <string>

namespace {

using probe::Api;
using probe::g_api;
using probe::Say;

// Maps one wide unit to one byte, so the length never changes and the output stays ASCII whatever
// the code page: a unit of 0x80 or above becomes '?'.
std::string Narrow(const std::wstring& text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// A text as "<length> [<text>]"; a long one as "<length> <first>..<last>".
std::string Shape(const std::wstring& text) {
    // L"user" gives "4 [user]" and an empty text "0 []". Empty texts must end here, because size()
    // - 1 below would wrap around for them.
    if (text.size() <= 16) return std::to_string(text.size()) + " [" + Narrow(text) + "]";
    return std::to_string(text.size()) + " " + Narrow(text.substr(0, 1)) + ".." + Narrow(text.substr(text.size() - 1));
}

}  // namespace

// Taking the cast type from the header's declaration keeps the looked-up pointer in step with the
// signature. The lookup uses g_api, so the library has to be loaded before any forwarded call.
#define FORWARD(name, ...) return Api<decltype(&name)>(#name)(__VA_ARGS__)

extern "C" {
int OVELAPI_Init(HWND owner) noexcept { FORWARD(OVELAPI_Init, owner); }
OVELAPI_HANDLE OVELAPI_GetCommand(const wchar_t* name) noexcept { FORWARD(OVELAPI_GetCommand, name); }
int OVELAPI_PushCommand(OVELAPI_HANDLE command) noexcept { FORWARD(OVELAPI_PushCommand, command); }
void OVELAPI_SetParamValue(OVELAPI_HANDLE command, int index, int value) noexcept {
    FORWARD(OVELAPI_SetParamValue, command, index, value);
}
void OVELAPI_SetParamString(OVELAPI_HANDLE command, int index, const wchar_t* text) noexcept {
    FORWARD(OVELAPI_SetParamString, command, index, text);
}
int OVELAPI_GetResultValue(OVELAPI_HANDLE command, int index) noexcept {
    FORWARD(OVELAPI_GetResultValue, command, index);
}
int OVELAPI_GetResultString(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    FORWARD(OVELAPI_GetResultString, command, index, buffer, size);
}
}  // extern "C"

// Exit code 2 means no library path and 3 that the library did not load. An action it does not
// know prints nothing and still ends in 0.
int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    // With a full path, this flag makes Windows look for the library's own dependencies in that
    // library's folder instead of this program's.
    g_api = ::LoadLibraryExW(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!g_api) return 3;

    for (int i = 2; i < argc; ++i) {
        const std::wstring action = argv[i];
        if (action == L"init") {
            Say("init " + std::to_string(OVELAPI_Init(nullptr)));
        } else if (action == L"text") {
            Say("text " + Shape(ovelapi::TextOf(L"Cmd::Text")));
        } else if (action == L"texts") {
            // Results 1 and 2: a text that fills the buffer, one that is longer.
            const ovelapi::NamedCommand command = ovelapi::Push(L"Cmd::Texts");
            // One push serves all three reads; result 1 is read again with an explicit 512 to
            // compare with the default.
            const std::wstring full = command.ResultText(1), longer = command.ResultText(2),
                               small = command.ResultText(1, 512);
            Say("texts " + Shape(full) + " / " + Shape(longer) + " / " + Shape(small));
        } else if (action == L"flags") {
            const ovelapi::NamedCommand command = ovelapi::Push(L"Cmd::Flags");
            // Both texts start as "old", so the output shows whether a read wrote to its argument,
            // apart from the flag it returned.
            std::wstring filled = L"old", empty = L"old";
            const bool a = command.ResultText(0, filled), b = command.ResultText(3, empty);
            Say("flags " + std::to_string(a) + " " + Shape(filled) + " " + std::to_string(b) + " " + Shape(empty));
        } else if (action == L"missing") {
            const ovelapi::NamedCommand command = ovelapi::Push(L"Missing");
            std::wstring text = L"old";
            const bool read = command.ResultText(0, text);
            // Takes the unknown name through the one-call helper, the pushed object and a zero
            // handle.
            const std::wstring named = ovelapi::TextOf(L"Missing"), got = command.ResultText(0),
                               handle = ovelapi::ReadResultText(0, 0);
            Say("missing " + Shape(named) + " " + Shape(got) + " " + std::to_string(read) + " " + Shape(text) + " " +
                Shape(handle));
        } else if (action == L"pushwith") {
            // The list mixes integers, a wstring object and a literal, so one call covers each
            // kind of argument.
            const std::wstring user = L"user";
            const int got = ovelapi::PushWith(L"Cmd::Set", {4, user, L"text", -1}).Got();
            const int missing = ovelapi::PushWith(L"Missing", {5, user}).Got();
            Say("pushwith " + std::to_string(got) + " " + std::to_string(missing));
        }
    }
    return 0;
}
