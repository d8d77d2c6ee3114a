/*
 * Turns a position in a command's description into typed reads and writes of its property store.
 * Each accessor goes through CheckedKey, which finds the descriptor, compares its type code with
 * the kind of access and returns its name as the key, so a descriptor must be added before its
 * value can be touched. Parameter texts keep the width they were written in and are converted on
 * reading, while result and event texts are widened on writing. Separately, a process-wide table
 * of hooks is told of each command's destruction.
 */
#include <ovelbase/Command.h>

#include <atomic>
#include <ovel/text.h>

#include <utility>

namespace {

enum class List { Param, Result, Event };

// Expected codes of the accessors.
constexpr int kIntValue = 0;
constexpr int kTextValue = 1;
constexpr int kIntElement = 2;
constexpr int kTextElement = 3;
constexpr int kPointer = 4;

// Returns literals, which live as long as the library, so the exception can take the bare pointer.
const char* FailureText(List list) {
    switch (list) {
    case List::Param: return "Property::GetParam(key,value) Exception";
    case List::Result: return "Property::GetResult(key,value) Exception";
    default: return "Property::GetEvent(key,value) Exception";
    }
}

// Integer access also reaches the count of either array type; text access
// also reaches a STRING ARRAY's plain key.
bool Accepts(int type, int expected) {
    // The expected codes equal the descriptor type codes, so equality is the normal case. Type 2
    // with expected 0 passes and reaches the count; type 1 with expected 0 fails; type 3 with
    // expected 2 fails, since a text array has no integer elements. Type 4 is reached only with
    // expected 4.
    return type == expected || (expected <= 0 && (type == 2 || type == 3)) || (expected == 1 && type == 3);
}

// The store key of the descriptor at `index`, after the position and type checks.
std::string CheckedKey(const CommandDesc& desc, List list, int index, int expected) {
    const CommandParamDesc* d = list == List::Param    ? desc.GetParamAt(index)
                                : list == List::Result ? desc.GetResultAt(index)
                                                       : desc.GetEventAt(index);
    // The ...At getters return null outside the list, so this one test covers negative and too
    // large positions as well as a wrong type. The null check must come first.
    if (!d || !Accepts(d->GetType(), expected)) throw CommandDescException(FailureText(list), index);
    return d->GetName();
}

// For key "Level" and element 2 this is "Level[2]". The element is not compared with the stored
// count.
std::string ElementKey(const std::string& key, int element) { return Property::GetArrayKey(key.c_str(), element); }

// Parameter texts: the requested width, else the other width converted, else empty.
void ReadNarrow(const Property& store, const std::string& key, std::string& value) {
    // A failed getValue leaves its argument alone, whether the key is missing or holds another
    // type, so the next width can be tried.
    if (store.getValue(key, value)) return;
    std::wstring wide;
    if (store.getValue(key, wide)) {
        wstring2string(value, wide);
        return;
    }
    // Without this the caller's earlier text would survive the failed reads and look like the
    // parameter's value.
    value.clear();
}

// Mirror of ReadNarrow: a parameter set as narrow text is converted here from the ANSI code page.
void ReadWide(const Property& store, const std::string& key, std::wstring& value) {
    if (store.getValue(key, value)) return;
    std::string narrow;
    if (store.getValue(key, narrow)) {
        string2wstring(value, narrow);
        return;
    }
    value.clear();
}

}  // namespace

// Initialised with a constant, so a command built during another file's static initialisation
// already reads 0.
const int Command::COMMAND_TYPE = 0;

Command::Command()
    : m_commandType(COMMAND_TYPE), m_bRunning(false), m_bShield(false), m_bCanExecute(true) {}

namespace {
// Plain atomics: still usable while statics are torn down at unload.
std::atomic<Command::DestroyHook> g_destroy_hooks[4];
}  // namespace

// Takes the first null slot with a compare-and-exchange, so two threads cannot claim the same one.
// A hook added twice fills two slots and is called twice for each command.
bool Command::AddDestroyHook(DestroyHook hook) noexcept {
    if (!hook) return false;
    for (auto& slot : g_destroy_hooks) {
        // Set anew on each pass, because a failed exchange overwrites it with the slot's current
        // hook.
        DestroyHook empty = nullptr;
        if (slot.compare_exchange_strong(empty, hook)) return true;
    }
    return false;
}

// Goes through all slots without stopping at the first match, so a hook added twice is removed
// completely.
void Command::RemoveDestroyHook(DestroyHook hook) noexcept {
    for (auto& slot : g_destroy_hooks) {
        DestroyHook expected = hook;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

// The derived parts are already destroyed when the hooks run, while the description and property
// store are still whole. A hook may use the address as a key but must not cast it to the concrete
// class.
Command::~Command() {
    for (auto& slot : g_destroy_hooks) {
        // Loads the slot once, so a removal on another thread cannot turn the pointer null between
        // the test and the call.
        if (DestroyHook hook = slot.load()) hook(this);
    }
}

void Command::SetRunFlag(bool running) {
    // Stored before Notify, so an observer that asks IsRunning() during its update already gets
    // false.
    m_bRunning = running;
    if (!running) Notify();
}

void Command::Cancel() { m_bRunning = false; }
bool Command::IsShield() { return m_bShield; }
bool Command::CanExecute() { return m_bCanExecute; }
// A class that does not override this yields null, so callers must test the result.
Command* Command::GetInstance() { return nullptr; }
void Command::Run() {}

// The name follows the dynamic type, which inside a constructor is the class whose constructor is
// running. Called from a base constructor, this would record the base's name.
void Command::SetDesc(std::wstring description) { m_desc.SetDesc(GetSubjectName(), std::move(description)); }

// Adds only the descriptor and stores no value: reading an integer parameter before it is set
// throws PropertyException.
void Command::AddParam(std::wstring name, int type, std::wstring description) {
    m_desc.AddParam(std::move(name), type, std::move(description));
}
void Command::AddParam(std::string name, int type, std::wstring description) {
    m_desc.AddParam(std::move(name), type, std::move(description));
}
void Command::AddResult(std::wstring name, int type, std::wstring description) {
    m_desc.AddResult(std::move(name), type, std::move(description));
}
void Command::AddResult(std::string name, int type, std::wstring description) {
    m_desc.AddResult(std::move(name), type, std::move(description));
}
void Command::AddEvent(std::wstring name, int type, std::wstring description) {
    m_desc.AddEvent(std::move(name), type, std::move(description));
}
void Command::AddEvent(std::string name, int type, std::wstring description) {
    m_desc.AddEvent(std::move(name), type, std::move(description));
}

// The description is a member, so the pointer is valid only while the command lives and must not
// be deleted.
CommandDesc* Command::GetCommandDesc() { return &m_desc; }
int Command::GetParamCount() const { return m_desc.GetParamCount(); }
int Command::GetResultCount() const { return m_desc.GetResultCount(); }
int Command::GetEventCount() const { return m_desc.GetEventCount(); }

bool Command::IsRunning() const { return m_bRunning; }
void Command::EnableShield(bool shield) { m_bShield = shield; }
void Command::EnableExecute(bool canExecute) { m_bCanExecute = canExecute; }

// Builds the key only for its checks and drops it; the outcome is either an exception or nothing.
void Command::CheckValidParam(int index, int expected) const { CheckedKey(m_desc, List::Param, index, expected); }
void Command::CheckValidResult(int index, int expected) const { CheckedKey(m_desc, List::Result, index, expected); }
void Command::CheckValidEvent(int index, int expected) const { CheckedKey(m_desc, List::Event, index, expected); }

// --- parameters ----------------------------------------------------------------

void Command::GetParam(int index, int& value) const {
    // For an array descriptor the plain key holds the count, so this reads 3 after
    // SetParamArraySize(index, 3).
    value = GetValue(CheckedKey(m_desc, List::Param, index, kIntValue));
}
void Command::GetParam(int index, std::string& value) const {
    // The key is checked before ReadNarrow starts, so a bad position throws and leaves the
    // caller's text unchanged.
    ReadNarrow(*this, CheckedKey(m_desc, List::Param, index, kTextValue), value);
}
void Command::GetParam(int index, std::wstring& value) const {
    ReadWide(*this, CheckedKey(m_desc, List::Param, index, kTextValue), value);
}
void Command::GetParam(int index, void*& value) const {
    value = GetPointer(CheckedKey(m_desc, List::Param, index, kPointer));
}
void Command::GetParam(int index, int element, int& value) const {
    value = GetValue(CheckedKey(m_desc, List::Param, index, kIntElement), element);
}
void Command::GetParam(int index, int element, std::string& value) const {
    ReadNarrow(*this, ElementKey(CheckedKey(m_desc, List::Param, index, kTextElement), element), value);
}
void Command::GetParam(int index, int element, std::wstring& value) const {
    ReadWide(*this, ElementKey(CheckedKey(m_desc, List::Param, index, kTextElement), element), value);
}

void Command::SetParam(int index, int value) { setValue(CheckedKey(m_desc, List::Param, index, kIntValue), value); }
void Command::SetParam(int index, std::string value) {
    // Passing c_str() ends the text at its first NUL: five characters "ab", NUL, "cd" are stored
    // as "ab".
    SetString(CheckedKey(m_desc, List::Param, index, kTextValue), value.c_str());
}
void Command::SetParam(int index, std::wstring value) {
    SetStringW(CheckedKey(m_desc, List::Param, index, kTextValue), value.c_str());
}
void Command::SetParam(int index, void* value) {
    SetPointer(CheckedKey(m_desc, List::Param, index, kPointer), value);
}
void Command::SetParam(int index, int element, int value) {
    // Writes the element alone. The count under the plain key stays as it was, so the caller must
    // set it with SetParamArraySize.
    SetValue(CheckedKey(m_desc, List::Param, index, kIntElement), element, value);
}
void Command::SetParam(int index, int element, std::string value) {
    SetString(CheckedKey(m_desc, List::Param, index, kTextElement), element, value.c_str());
}
void Command::SetParam(int index, int element, std::wstring value) {
    SetStringW(CheckedKey(m_desc, List::Param, index, kTextElement), element, value.c_str());
}

// --- results and events --------------------------------------------------------
// Both keep texts wide; only the list (and so the failure text) differs.

namespace {

// These helpers are free functions and cannot reach the private m_desc, so the members pass it in
// beside the command, whose store readers are public.
void GetInt(const Command& c, const CommandDesc& d, List l, int index, int& value) {
    value = c.GetValue(CheckedKey(d, l, index, kIntValue));
}
void GetWide(const Command& c, const CommandDesc& d, List l, int index, std::wstring& value) {
    // Unlike a parameter text, a missing one throws PropertyException here, before the assignment,
    // so the caller's text is unchanged.
    value = c.GetStringW(CheckedKey(d, l, index, kTextValue));
}
void GetPtr(const Command& c, const CommandDesc& d, List l, int index, void*& value) {
    value = c.GetPointer(CheckedKey(d, l, index, kPointer));
}
void GetIntElement(const Command& c, const CommandDesc& d, List l, int index, int element, int& value) {
    value = c.GetValue(CheckedKey(d, l, index, kIntElement), element);
}
// A missing element keeps the caller's text.
void GetWideElement(const Command& c, const CommandDesc& d, List l, int index, int element,
                    std::wstring& value) {
    // A wrong position or type still reaches the caller, as CheckedKey throws CommandDescException
    // and only PropertyException is caught below.
    std::string key = CheckedKey(d, l, index, kTextElement);
    try {
        value = c.GetStringW(key, element);
    } catch (const PropertyException&) {
    }
}

}  // namespace

void Command::GetResult(int index, int& value) const { GetInt(*this, m_desc, List::Result, index, value); }
void Command::GetResult(int index, std::string& value) const {
    std::wstring wide;
    // Reads into a local first, so an exception leaves the caller's narrow text as it was.
    GetWide(*this, m_desc, List::Result, index, wide);
    value = ovel::NarrowAnsi(wide);
}
void Command::GetResult(int index, std::wstring& value) const { GetWide(*this, m_desc, List::Result, index, value); }
void Command::GetResult(int index, void*& value) const { GetPtr(*this, m_desc, List::Result, index, value); }
void Command::GetResult(int index, int element, int& value) const {
    GetIntElement(*this, m_desc, List::Result, index, element, value);
}
void Command::GetResult(int index, int element, std::string& value) const {
    std::wstring wide;
    GetWideElement(*this, m_desc, List::Result, index, element, wide);
    value = ovel::NarrowAnsi(wide);
}
void Command::GetResult(int index, int element, std::wstring& value) const {
    GetWideElement(*this, m_desc, List::Result, index, element, value);
}

void Command::SetResult(int index, int value) { setValue(CheckedKey(m_desc, List::Result, index, kIntValue), value); }
// Widens and hands over to the wide overload, which does the type check; the getters above
// therefore need to look for wide text only.
void Command::SetResult(int index, std::string value) { SetResult(index, ovel::WidenAnsi(value)); }
void Command::SetResult(int index, std::wstring value) {
    SetStringW(CheckedKey(m_desc, List::Result, index, kTextValue), value.c_str());
}
void Command::SetResult(int index, void* value) {
    SetPointer(CheckedKey(m_desc, List::Result, index, kPointer), value);
}
void Command::SetResult(int index, int element, int value) {
    SetValue(CheckedKey(m_desc, List::Result, index, kIntElement), element, value);
}
void Command::SetResult(int index, int element, std::string value) {
    SetResult(index, element, ovel::WidenAnsi(value));
}
void Command::SetResult(int index, int element, std::wstring value) {
    SetStringW(CheckedKey(m_desc, List::Result, index, kTextElement), element, value.c_str());
}

// Positions count within the event list alone, but the store key is just the name: an event and a
// result with the same name share one stored value.
void Command::GetEvent(int index, int& value) const { GetInt(*this, m_desc, List::Event, index, value); }
void Command::GetEvent(int index, std::string& value) const {
    std::wstring wide;
    GetWide(*this, m_desc, List::Event, index, wide);
    value = ovel::NarrowAnsi(wide);
}
void Command::GetEvent(int index, std::wstring& value) const { GetWide(*this, m_desc, List::Event, index, value); }
void Command::GetEvent(int index, void*& value) const { GetPtr(*this, m_desc, List::Event, index, value); }
void Command::GetEvent(int index, int element, int& value) const {
    GetIntElement(*this, m_desc, List::Event, index, element, value);
}
void Command::GetEvent(int index, int element, std::string& value) const {
    std::wstring wide;
    GetWideElement(*this, m_desc, List::Event, index, element, wide);
    value = ovel::NarrowAnsi(wide);
}
void Command::GetEvent(int index, int element, std::wstring& value) const {
    GetWideElement(*this, m_desc, List::Event, index, element, value);
}

void Command::SetEvent(int index, int value) { setValue(CheckedKey(m_desc, List::Event, index, kIntValue), value); }
void Command::SetEvent(int index, std::string value) { SetEvent(index, ovel::WidenAnsi(value)); }
void Command::SetEvent(int index, std::wstring value) {
    SetStringW(CheckedKey(m_desc, List::Event, index, kTextValue), value.c_str());
}
void Command::SetEvent(int index, void* value) {
    SetPointer(CheckedKey(m_desc, List::Event, index, kPointer), value);
}
void Command::SetEvent(int index, int element, int value) {
    SetValue(CheckedKey(m_desc, List::Event, index, kIntElement), element, value);
}
void Command::SetEvent(int index, int element, std::string value) { SetEvent(index, element, ovel::WidenAnsi(value)); }
void Command::SetEvent(int index, int element, std::wstring value) {
    SetStringW(CheckedKey(m_desc, List::Event, index, kTextElement), element, value.c_str());
}

// --- array sizes -----------------------------------------------------------------

int Command::GetParamArraySize(int index) const {
    // The 0 is no fallback: if the count was never set, GetParam throws before the return.
    int size = 0;
    GetParam(index, size);
    return size;
}
// Changes only the count. Going from 5 to 2 leaves elements 2 to 4 in the store, where the element
// getters can still read them.
void Command::SetParamArraySize(int index, int size) { SetParam(index, size); }
int Command::GetResultArraySize(int index) const {
    int size = 0;
    GetResult(index, size);
    return size;
}
void Command::SetResultArraySize(int index, int size) { SetResult(index, size); }
// The type check also lets a plain VALUE descriptor through, in which case the event's value
// itself comes back as the size.
int Command::GetEventArraySize(int index) const {
    int size = 0;
    GetEvent(index, size);
    return size;
}
void Command::SetEventArraySize(int index, int size) { SetEvent(index, size); }
