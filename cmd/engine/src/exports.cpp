// The OVELCMD_* functions (all but OVELCMD_Init). No exception leaves them:
// every failure becomes the function's failure value.
#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/category_tree.h>
#include <ovelcmd/engine/command_processor.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/shield.h>

#include <ovelbase/Command.h>
#include <ovelbase/CommandDesc.h>
#include <ovelbase/Property.h>

#include <ovel/text.h>
#include <ovel/trace.h>

#include <ovel/request_timing.h>

#include "handle_table.h"
#include <ovelcmd/engine/shield_commands.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>

using namespace ovelcmd;

namespace {

// Property key shared by OVELCMD_EnableXmlNotify, which writes it, and OVELCMD_IsXmlNotifyEnabled,
// which reads it back from the command.
constexpr const char* kXmlNotifyKey = "__ENABLE_XML_NOTIFY__";
constexpr const char* kTrashKey = "_TRASH_COMMAND";

// Picks which of a command's three descriptor lists a helper works on, so each exported
// Param/Result/Event trio is one helper called with three different values.
enum class List { Param, Result, Event };

// Runs body and returns its result, or `failure` if it throws. T is deduced from the failure
// value, so Guarded(0, ...) returns int and Guarded(-1, ...) does too; a caller that needs another
// type has to name it.
template <typename T, typename F>
T Guarded(T failure, F&& body) noexcept {
    try {
        return body();
    } catch (const PropertyException&) {
        return failure;  // a value the command does not hold
    } catch (const CommandDescException&) {
        return failure;  // a parameter, result or event the command does not have
    } catch (...) {
        // The two exception types above are ordinary answers to a bad index or an unset value and
        // stay silent; whatever else arrives here is unexpected and goes to the trace.
        ovel::Trace(L"Command engine: an export call failed (exception)\n");
        return failure;
    }
}

// The form for bodies without a result. Failures are sorted as above, but the caller is told
// nothing; text getters rely on their buffer having been cleared before the body ran.
template <typename F>
void Guarded(F&& body) noexcept {
    try {
        body();
    } catch (const PropertyException&) {
    } catch (const CommandDescException&) {
    } catch (...) {
        ovel::Trace(L"Command engine: an export call failed (exception)\n");
    }
}

// Text out: the first character is cleared before anything can fail, then
// at most size - 1 characters and a terminating 0 are copied.
class TextBuffer {
public:
    // A size of zero or less is stored as a null buffer, so Write needs a single test and size_ -
    // 1 cannot be negative there.
    TextBuffer(wchar_t* buffer, int size) noexcept : buffer_(size > 0 ? buffer : nullptr), size_(size) {
        if (buffer_) buffer_[0] = L'\0';
    }
    void Write(const std::wstring& text) const noexcept {
        if (!buffer_) return;
        // With size 4 and text "abcdef", n is 3: "abc" is copied and the 0 goes to buffer_[3].
        // With size 1, n is 0 and just the terminator is written. The caller gets no sign that
        // text was cut.
        const std::size_t n = text.size() < static_cast<std::size_t>(size_ - 1) ? text.size()
                                                                               : static_cast<std::size_t>(size_ - 1);
        std::wmemcpy(buffer_, text.data(), n);
        buffer_[n] = L'\0';
    }

private:
    wchar_t* buffer_;
    int size_;
};

// Looks up one descriptor of the chosen list. The index is not checked here: callers test the
// result for null and run inside a Guarded body, because the lookup may also throw
// CommandDescException.
CommandParamDesc* DescriptorAt(Command* command, List list, int index) {
    CommandDesc* desc = command->GetCommandDesc();
    switch (list) {
        case List::Param: return desc->GetParamAt(index);
        case List::Result: return desc->GetResultAt(index);
        case List::Event: return desc->GetEventAt(index);
    }
    // Reached when `list` holds a value outside the enumeration; callers treat it like a missing
    // descriptor.
    return nullptr;
}

// An unknown handle and a failed call both give 0, the same answer as a command with an empty
// list.
int Count(OVELCMD_HANDLE handle, List list) noexcept {
    return Guarded(0, [&] {
        auto command = LookupCommand(handle);
        if (!command) return 0;
        switch (list) {
            case List::Param: return command->GetParamCount();
            case List::Result: return command->GetResultCount();
            case List::Event: return command->GetEventCount();
        }
        return 0;
    });
}

// The TextBuffer is built outside the Guarded body, so the caller's buffer is already an empty
// string when the handle is unknown, the index is bad or the lookup throws.
void DescriptorName(OVELCMD_HANDLE handle, List list, int index, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        auto command = LookupCommand(handle);
        if (!command) return;
        if (CommandParamDesc* d = DescriptorAt(command.get(), list, index)) out.Write(d->GetNameW());
    });
}

// Takes the same path as DescriptorName, with the same empty string on failure, but writes the
// descriptor's description instead of its name.
void DescriptorText(OVELCMD_HANDLE handle, List list, int index, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        auto command = LookupCommand(handle);
        if (!command) return;
        if (CommandParamDesc* d = DescriptorAt(command.get(), list, index)) out.Write(d->GetDescW());
    });
}

// Fails with -1, unlike the 0 of Count and Value. Unknown handle, missing descriptor and exception
// are not told apart.
int DescriptorType(OVELCMD_HANDLE handle, List list, int index) noexcept {
    return Guarded(-1, [&] {
        auto command = LookupCommand(handle);
        if (!command) return -1;
        CommandParamDesc* d = DescriptorAt(command.get(), list, index);
        return d ? d->GetType() : -1;
    });
}

// Reads the int stored at an index. For array types the same getter yields the element count,
// which Value relies on. Exceptions pass through, so call it from inside a Guarded body.
int ReadInt(Command* command, List list, int index) {
    int value = 0;
    switch (list) {
        case List::Param: command->GetParam(index, value); break;
        case List::Result: command->GetResult(index, value); break;
        case List::Event: command->GetEvent(index, value); break;
    }
    return value;
}

// Reads one int out of an array entry. Neither index is checked here; as with ReadInt, an
// exception is left to the caller's Guarded.
int ReadElement(Command* command, List list, int index, int element) {
    int value = 0;
    switch (list) {
        case List::Param: command->GetParam(index, element, value); break;
        case List::Result: command->GetResult(index, element, value); break;
        case List::Event: command->GetEvent(index, element, value); break;
    }
    return value;
}

// What the number means depends on the descriptor's type: the value itself, an array's element
// count, 0 for a string, or a stored pointer cut to an int for other event types. Failures give 0
// too, so check the type first when the difference matters.
int Value(OVELCMD_HANDLE handle, List list, int index) noexcept {
    return Guarded(0, [&] {
        auto command = LookupCommand(handle);
        if (!command) return 0;
        CommandParamDesc* d = DescriptorAt(command.get(), list, index);
        if (!d) return 0;
        switch (d->GetType()) {
            case OVELCMD_TYPE_VALUE:
                return ReadInt(command.get(), list, index);
            case OVELCMD_TYPE_VALUE_ARRAY:
            case OVELCMD_TYPE_STRING_ARRAY: {
                const int count = ReadInt(command.get(), list, index);
                // A negative count on a parameter array is written back as 0, so this read can
                // change the command: a stored -3 returns 0, and the next read finds 0. Results
                // and events are returned as they are stored.
                if (list == List::Param && count < 0) {
                    command->SetParam(index, 0);
                    return 0;
                }
                return count;
            }
            case OVELCMD_TYPE_STRING:
                return 0;
            default:
                // An event's observer (or other) value: the stored pointer-sized value.
                if (list != List::Event) return 0;
                // The descriptor's name, narrowed, is the property key; the default case of
                // OVELCMD_SetParamValue builds its key the same way. In a 64-bit build the cast
                // keeps the low 32 bits: 0x123456789 comes back as 0x23456789.
                return static_cast<int>(
                    reinterpret_cast<std::intptr_t>(command->GetPointer(ovel::NarrowAnsi(d->GetNameW()))));
        }
    });
}

// Serves integer arrays alone. A string array also has a count through Value, but its elements are
// text and are read with the ...StringArray functions; asking for one here gives 0.
int ValueElement(OVELCMD_HANDLE handle, List list, int index, int element) noexcept {
    return Guarded(0, [&] {
        auto command = LookupCommand(handle);
        if (!command) return 0;
        CommandParamDesc* d = DescriptorAt(command.get(), list, index);
        if (!d || d->GetType() != OVELCMD_TYPE_VALUE_ARRAY) return 0;
        return ReadElement(command.get(), list, index, element);
    });
}

using ReleaseStep = void (*)() noexcept;
// Capacity of the fixed table below. Slots fill from the front, an empty one holds null, and a
// filled one is not emptied again.
constexpr std::size_t kMaxReleaseSteps = 32;
std::atomic<ReleaseStep> g_release_steps[kMaxReleaseSteps];

// Runs the steps in slot order. Slots keep their step afterwards, so a second OVELCMD_Release runs
// them all again and a step must cope with being repeated.
void RunReleaseSteps() noexcept {
    for (auto& slot : g_release_steps)
        if (ReleaseStep step = slot.load()) step();
}

}  // namespace

// Undoes the catalogue: detaches the relays, clears the category tree, sweeps the processor and
// drops the engine-held handles. Does nothing while no catalogue is built, so calling it twice in
// a row is harmless.
void ovelcmd::ReleaseCatalogue() noexcept {
    if (!CatalogueBuilt()) return;
    // Cleared before the work starts, so a call made from within the steps below returns at the
    // check above.
    SetCatalogueBuilt(false);
    CommandProcessor& processor = Processor();
    // Guarded on its own: if detaching a relay throws, the tree, the sweep and the handles are
    // still dealt with.
    Guarded([&] {
        processor.Monitors().Detach(&MonitorRelay());
        processor.Observers().Detach(&ObserverRelay());
    });
    ClearCategoryTree(RootCategory());
    processor.Sweep(true);
    // Long-lived engine commands that reported are not named any more.
    Handles().RemoveHeldBy(Holder::Engine);
}

// Registers a function for OVELCMD_Release to run. No lock is taken: an empty slot is claimed by
// compare-exchange, and a thread that loses the slot to another moves on to the next. Null is
// ignored, and when all 32 slots are taken the step is dropped with a debug message.
void ovelcmd::AddReleaseStep(void (*step)() noexcept) noexcept {
    if (!step) return;
    for (auto& slot : g_release_steps) {
        // Set anew for each slot, because a failed exchange overwrites it with the value it found.
        ReleaseStep expected = nullptr;
        // Since slots fill from the front, a step already held is met before the first empty slot.
        // With A and B held, adding B passes slot 0 and stops at slot 1.
        if (slot.load() == step) return;
        if (slot.compare_exchange_strong(expected, step)) return;
    }
    ::OutputDebugStringW(L"AddReleaseStep: no room for another step\n");
}

extern "C" {

int GetOvelSettingsModuleType(void) noexcept { return 0; }

// The registered steps run first, while the catalogue and its handles still exist. They run even
// if no catalogue was built, because that check is made inside ReleaseCatalogue.
void OVELCMD_Release(void) noexcept {
    RunReleaseSteps();
    ReleaseCatalogue();
}

// ---- Categories ------------------------------------------------------------

OVELCMD_CATEGORY OVELCMD_GetRootCategory(void) noexcept { return HandleOf(&RootCategory()); }

// An unknown handle looks the same as a category without children: both give 0.
int OVELCMD_GetChildCategoryCount(OVELCMD_CATEGORY category) noexcept {
    auto record = LookupCategory(category);
    return record ? record->ChildCount() : 0;
}

// Together with the root handle and the child count this lets a caller walk the tree. 0 means that
// the parent handle was not found or that it has no child at this index.
OVELCMD_CATEGORY OVELCMD_GetCategory(OVELCMD_CATEGORY category, int index) noexcept {
    auto record = LookupCategory(category);
    if (!record) return 0;
    CategoryRecord* child = record->Child(index);
    return child ? HandleOf(child) : 0;
}

void OVELCMD_GetCategoryID(OVELCMD_CATEGORY category, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    if (auto record = LookupCategory(category)) out.Write(record->GetId());
}

void OVELCMD_GetCategoryTitle(OVELCMD_CATEGORY category, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    if (auto record = LookupCategory(category)) out.Write(record->GetTitle());
}

int OVELCMD_GetCategoryCommandCount(OVELCMD_CATEGORY category) noexcept {
    auto record = LookupCategory(category);
    return record ? record->CommandCount() : 0;
}

// The handle names a prototype, which can be queried but not filled in: setters look up instances.
// To run the command, pass its name to OVELCMD_GetCommand and use the handle returned there.
OVELCMD_HANDLE OVELCMD_GetCategoryCommand(OVELCMD_CATEGORY category, int index) noexcept {
    auto record = LookupCategory(category);
    if (!record) return 0;
    Command* prototype = record->CommandAt(index);
    return prototype ? HandleOf(prototype) : 0;
}

// ---- Commands --------------------------------------------------------------

OVELCMD_HANDLE OVELCMD_GetCommand(const wchar_t* name) noexcept {
    // Finds the prototype by name, asks it for an instance and registers that as held by the
    // caller. The caller then either pushes the handle, which passes ownership to the processor,
    // or gives it to OVELCMD_DeleteCommand. 0 means that no instance was handed out.
    if (!name) return 0;
    // The type is named because the literal 0 alone would make Guarded return int.
    return Guarded<OVELCMD_HANDLE>(0, [&]() -> OVELCMD_HANDLE {
        OVEL_TIMED_SECTION(find, 8, "get: find");
        auto prototype = FindPrototype(name);
        OVEL_END_SECTION(find);
        if (!prototype) return 0;
        OVEL_TIMED_SECTION(make, 9, "get: instance");
        Command* instance = prototype->GetInstance();
        OVEL_END_SECTION(make);
        if (!instance) return 0;
        // Until the handle is returned nobody else owns the instance. The outer Guarded would turn
        // an exception into 0 but leak the object, so it is caught here and the instance deleted.
        try {
            // The instance starts with the mark its prototype has now; OVELCMD_SetShield can
            // change it later.
            instance->EnableShield(prototype->IsShield());
            OVEL_TIMED_SECTION(add, 10, "get: handle");
            const OVELCMD_HANDLE handle = Handles().Add(HandleKind::Instance, instance, Holder::Caller);
            OVEL_END_SECTION(add);
            // Without a handle the caller could neither push nor delete the instance, so it is
            // destroyed here.
            if (handle == 0) delete instance;
            return handle;
        } catch (...) {
            ovel::Trace(L"OVELCMD_GetCommand: the command instance was not made (exception)\n");
            delete instance;
            return 0;
        }
    });
}

// Accepts instances; a prototype's handle gives 0. Just the value 1 sets the processor's flag, so
// 2 or -1 count as false. Otherwise the result is whatever the processor's Push returns.
int OVELCMD_PushCommand(OVELCMD_HANDLE command, int flag) noexcept {
    auto instance = LookupInstance(command);
    if (!instance) return 0;
    return Processor().Push(instance.get(), flag == 1);
}

// TakeForDeletion waits for other threads' uses to end and removes the handle before it returns
// the pointer, so destruction starts after that. For any other handle it returns null, and
// deleting null does nothing.
void OVELCMD_DeleteCommand(OVELCMD_HANDLE command) noexcept {
    // Only an instance that was never pushed: prototypes belong to the tree
    // and pushed instances to the processor.
    delete static_cast<Command*>(Handles().TakeForDeletion(command));
}

int OVELCMD_IsCommandRunning(OVELCMD_HANDLE command) noexcept {
    return Guarded(0, [&] {
        auto c = LookupCommand(command);
        return c && c->IsRunning() ? 1 : 0;
    });
}

// Any nonzero flag counts as set, unlike OVELCMD_PushCommand, which wants exactly 1. A prototype's
// handle is ignored.
void OVELCMD_SetCommandRunningFlag(OVELCMD_HANDLE command, int flag) noexcept {
    Guarded([&] {
        if (auto c = LookupInstance(command)) c->SetRunFlag(flag != 0);
    });
}

void OVELCMD_GetCommandName(OVELCMD_HANDLE command, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        if (auto c = LookupCommand(command)) out.Write(c->GetCommandDesc()->GetCommandNameW());
    });
}

void OVELCMD_GetCommandDesc(OVELCMD_HANDLE command, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        if (auto c = LookupCommand(command)) out.Write(c->GetCommandDesc()->GetCommandDescW());
    });
}

// ---- Descriptions ----------------------------------------------------------

int OVELCMD_GetParamCount(OVELCMD_HANDLE command) noexcept { return Count(command, List::Param); }
int OVELCMD_GetResultCount(OVELCMD_HANDLE command) noexcept { return Count(command, List::Result); }
int OVELCMD_GetEventCount(OVELCMD_HANDLE command) noexcept { return Count(command, List::Event); }

// Indexes start at 0. A bad one leaves an empty string in the buffer.
void OVELCMD_GetParamName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    DescriptorName(command, List::Param, index, buffer, size);
}
void OVELCMD_GetResultName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    DescriptorName(command, List::Result, index, buffer, size);
}
void OVELCMD_GetEventName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    DescriptorName(command, List::Event, index, buffer, size);
}

void OVELCMD_GetParamDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    DescriptorText(command, List::Param, index, buffer, size);
}
void OVELCMD_GetResultDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    DescriptorText(command, List::Result, index, buffer, size);
}
void OVELCMD_GetEventDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    DescriptorText(command, List::Event, index, buffer, size);
}

int OVELCMD_GetParamType(OVELCMD_HANDLE command, int index) noexcept {
    return DescriptorType(command, List::Param, index);
}
int OVELCMD_GetResultType(OVELCMD_HANDLE command, int index) noexcept {
    return DescriptorType(command, List::Result, index);
}
int OVELCMD_GetEventType(OVELCMD_HANDLE command, int index) noexcept {
    return DescriptorType(command, List::Event, index);
}

// ---- Values ----------------------------------------------------------------

int OVELCMD_GetParamValue(OVELCMD_HANDLE command, int index) noexcept { return Value(command, List::Param, index); }
int OVELCMD_GetResultValue(OVELCMD_HANDLE command, int index) noexcept { return Value(command, List::Result, index); }
int OVELCMD_GetEventValue(OVELCMD_HANDLE command, int index) noexcept { return Value(command, List::Event, index); }

// Ask OVELCMD_GetParamValue for the element count first: a 0 from here can be a stored 0, a wrong
// type or a failed read.
int OVELCMD_GetParamValueArray(OVELCMD_HANDLE command, int index, int element) noexcept {
    return ValueElement(command, List::Param, index, element);
}
int OVELCMD_GetResultValueArray(OVELCMD_HANDLE command, int index, int element) noexcept {
    return ValueElement(command, List::Result, index, element);
}
int OVELCMD_GetEventValueArray(OVELCMD_HANDLE command, int index, int element) noexcept {
    return ValueElement(command, List::Event, index, element);
}

// The type is checked before reading, so a parameter that is not a string leaves the buffer empty.
// The text is fetched narrow and widened for the caller.
void OVELCMD_GetParamString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        auto c = LookupCommand(command);
        if (!c || c->GetCommandDesc()->GetParamType(index) != OVELCMD_TYPE_STRING) return;
        std::string text;
        c->GetParam(index, text);
        out.Write(ovel::WidenAnsi(text));
    });
}

// Returns 1 once a string result was read, even if it is empty or was cut to fit, so an empty
// result can be told from a failure. The parameter and event versions return nothing and cannot
// show that.
int OVELCMD_GetResultString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    return Guarded(0, [&] {
        auto c = LookupCommand(command);
        if (!c || c->GetCommandDesc()->GetResultType(index) != OVELCMD_TYPE_STRING) return 0;
        std::wstring text;
        c->GetResult(index, text);
        out.Write(text);
        return 1;
    });
}

void OVELCMD_GetEventString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        auto c = LookupCommand(command);
        if (!c || c->GetCommandDesc()->GetEventType(index) != OVELCMD_TYPE_STRING) return;
        std::string text;
        c->GetEvent(index, text);
        out.Write(ovel::WidenAnsi(text));
    });
}

// OVELCMD_GetParamValue gives the element count for this type as well; a wrong type or a failed
// read leaves the buffer empty.
void OVELCMD_GetParamStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer,
                                 int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        auto c = LookupCommand(command);
        if (!c || c->GetCommandDesc()->GetParamType(index) != OVELCMD_TYPE_STRING_ARRAY) return;
        std::wstring text;
        c->GetParam(index, element, text);
        out.Write(text);
    });
}

void OVELCMD_GetResultStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer,
                                  int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        auto c = LookupCommand(command);
        if (!c || c->GetCommandDesc()->GetResultType(index) != OVELCMD_TYPE_STRING_ARRAY) return;
        std::string text;
        c->GetResult(index, element, text);
        out.Write(ovel::WidenAnsi(text));
    });
}

void OVELCMD_GetEventStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer,
                                 int size) noexcept {
    TextBuffer out(buffer, size);
    Guarded([&] {
        auto c = LookupCommand(command);
        if (!c || c->GetCommandDesc()->GetEventType(index) != OVELCMD_TYPE_STRING_ARRAY) return;
        std::string text;
        c->GetEvent(index, element, text);
        out.Write(ovel::WidenAnsi(text));
    });
}

// Setters reach instances only: a prototype is read-only for callers.

void OVELCMD_SetParamValue(OVELCMD_HANDLE command, int index, int value) noexcept {
    // The counterpart of Value: the descriptor's type decides how the number is stored.
    Guarded([&] {
        auto c = LookupInstance(command);
        if (!c) return;
        CommandParamDesc* d = c->GetCommandDesc()->GetParamAt(index);
        if (!d) return;
        switch (d->GetType()) {
            case OVELCMD_TYPE_VALUE:
            case OVELCMD_TYPE_VALUE_ARRAY:
            case OVELCMD_TYPE_STRING_ARRAY:
                // For a plain value this is the value itself; for the two array types it is the
                // element count that OVELCMD_GetParamValue later reports.
                c->SetParam(index, value);
                break;
            case OVELCMD_TYPE_STRING:
                // A number has no meaning for a string parameter, so it is dropped and the text is
                // emptied.
                c->SetParam(index, std::wstring());
                break;
            default:
                // Other types are stored as a pointer under the parameter's name. Going through
                // intptr_t extends the sign, so -1 becomes a pointer with all bits set in 64-bit
                // builds too.
                c->SetPointer(ovel::NarrowAnsi(d->GetNameW()),
                              reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
                break;
        }
    });
}

// Sets one element; the count is set separately, through OVELCMD_SetParamValue. Any type but an
// integer array is ignored.
void OVELCMD_SetParamValueArray(OVELCMD_HANDLE command, int index, int element, int value) noexcept {
    Guarded([&] {
        auto c = LookupInstance(command);
        if (!c || c->GetCommandDesc()->GetParamType(index) != OVELCMD_TYPE_VALUE_ARRAY) return;
        c->SetParam(index, element, value);
    });
}

// Null leaves the stored text alone; pass an empty string to clear it.
void OVELCMD_SetParamString(OVELCMD_HANDLE command, int index, const wchar_t* text) noexcept {
    if (!text) return;
    Guarded([&] {
        auto c = LookupInstance(command);
        if (!c || c->GetCommandDesc()->GetParamType(index) != OVELCMD_TYPE_STRING) return;
        c->SetParam(index, std::wstring(text));
    });
}

void OVELCMD_SetParamStringArray(OVELCMD_HANDLE command, int index, int element, const wchar_t* text) noexcept {
    if (!text) return;
    Guarded([&] {
        auto c = LookupInstance(command);
        if (!c || c->GetCommandDesc()->GetParamType(index) != OVELCMD_TYPE_STRING_ARRAY) return;
        c->SetParam(index, element, std::wstring(text));
    });
}

// ---- Monitors, observers and notification flags ----------------------------

void OVELCMD_AttachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept {
    // The two callbacks go to different relays: `enter` to the monitor relay, `exit` to the
    // observer relay, which OVELCMD_AttachCmdObserver feeds too. Detach must be given them in the
    // same order.
    MonitorRelay().AddCallback(enter);
    ObserverRelay().AddCallback(exit);
}

void OVELCMD_DetachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept {
    MonitorRelay().RemoveCallback(enter);
    ObserverRelay().RemoveCallback(exit);
}

void OVELCMD_AttachCmdObserver(OVELCMD_CALLBACK callback) noexcept { ObserverRelay().AddCallback(callback); }

void OVELCMD_DetachCmdObserver(OVELCMD_CALLBACK callback) noexcept { ObserverRelay().RemoveCallback(callback); }

void OVELCMD_EnableXmlNotify(OVELCMD_HANDLE command, int value) noexcept {
    Guarded([&] {
        // The number is stored unchanged, and OVELCMD_IsXmlNotifyEnabled returns it unchanged, so
        // storing 5 reads back as 5, not 1.
        if (auto c = LookupInstance(command)) c->setValue(kXmlNotifyKey, value);
    });
}

int OVELCMD_IsXmlNotifyEnabled(OVELCMD_HANDLE command) noexcept {
    return Guarded(0, [&] {
        // Stays 0 when the handle is unknown; if the property was never set and the read throws,
        // Guarded supplies the same 0.
        int value = 0;
        if (auto c = LookupCommand(command)) c->getValue(kXmlNotifyKey, value);
        return value;
    });
}

int OVELCMD_IsTrashCommand(OVELCMD_HANDLE command) noexcept {
    return Guarded(0, [&] {
        int value = 0;
        if (auto c = LookupCommand(command)) c->getValue(kTrashKey, value);
        return value;
    });
}

// ---- Shield ----------------------------------------------------------------

int OVELCMD_IsShield(OVELCMD_HANDLE command) noexcept {
    return Guarded(0, [&] {
        auto c = LookupCommand(command);
        if (!c) return 0;
        // The mark of the registered prototype, not the instance's copy.
        return IsShieldEnabledByName(c->GetSubjectNameW()) == 1 ? 1 : 0;
    });
}

// Both run their command directly: not from the catalogue, not pushed, so
// no gate, no monitor, nothing kept.
void OVELCMD_EnableShield(const wchar_t* name, int shield) noexcept {
    if (!name) return;
    Guarded([&] {
        // Parameter 0 is the command name and parameter 1 the mark; both must be set before Run.
        CmdEnableShield command;
        command.SetParam(0, name);
        command.SetParam(1, shield);
        command.Run();
    });
}

int OVELCMD_IsShieldEnabled(const wchar_t* name) noexcept {
    if (!name) return 0;
    return Guarded(0, [&] {
        CmdIsShieldEnabled command;
        command.SetParam(0, name);
        command.Run();
        int result = 0;
        command.GetResult(0, result);
        // Narrows the result to 0 or 1: a result other than 1 counts as not enabled.
        return result == 1 ? 1 : 0;
    });
}

// Only 1 turns the mark on; other values turn it off. This changes the instance, while
// OVELCMD_IsShield goes on answering from the registered prototype.
void OVELCMD_SetShield(OVELCMD_HANDLE command, int value) noexcept {
    Guarded([&] {
        if (auto c = LookupInstance(command)) c->EnableShield(value == 1);
    });
}

int OVELCMD_IsShieldIconVisiable(const wchar_t* name) noexcept {
    if (!name) return 0;
    // Permission level 1 hides the icon whatever the command's mark is, and the query command is
    // not run at all.
    if (ProgramPermissionLevel() == 1) return 0;
    return OVELCMD_IsShieldEnabled(name);
}

}  // extern "C"
