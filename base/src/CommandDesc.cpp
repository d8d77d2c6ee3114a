/*
 * Holds the self-description of a command: its name, a text, and three lists of parameters,
 * results and events, filled through the Add methods and read back by position. Text is kept wide,
 * and the narrow getters convert it at each call. Positional getters go through GetAt, which turns
 * a bad index into a null pointer, and then through small helpers that turn the null into an empty
 * text, "UNKNOWN" or -1. GetDescW builds a readable table from the same data. The exception class
 * at the end keeps its message narrow instead and widens it on request.
 */
#include <ovelbase/CommandDesc.h>
#include <ovelbase/Property.h>

#include <ovel/text.h>

#include <utility>

namespace {

// Returns string literals, so the pointer stays valid for the life of the module and needs no
// freeing. A code outside 0 to 4 is not an error: it reads as UNKNOWN, which the helpers further
// down use by passing -1 for a missing descriptor.
const wchar_t* TypeNameOfCode(int type) {
    switch (type) {
    case 0: return L"VALUE";
    case 1: return L"STRING";
    case 2: return L"VALUE ARRAY";
    case 3: return L"STRING ARRAY";
    case 4: return L"OBSERVER";
    default: return L"UNKNOWN";
    }
}

}  // namespace

// --- CommandParamDesc --------------------------------------------------------

CommandParamDesc::CommandParamDesc(std::wstring name, int type, std::wstring description)
    : m_name(std::move(name)), m_description(std::move(description)), m_type(type) {}

// The name is widened once here, so both constructors leave the same state. The type code is
// stored unchecked; an unlisted one shows up later as UNKNOWN.
CommandParamDesc::CommandParamDesc(std::string name, int type, std::wstring description)
    : m_name(ovel::WidenAnsi(name)), m_description(std::move(description)), m_type(type) {}

CommandParamDesc::~CommandParamDesc() = default;

std::string CommandParamDesc::GetName() const { return ovel::NarrowAnsi(m_name); }
std::string CommandParamDesc::GetDesc() const { return ovel::NarrowAnsi(m_description); }
std::string CommandParamDesc::GetTypeName() const { return ovel::NarrowAnsi(GetTypeNameW()); }
std::wstring CommandParamDesc::GetNameW() const { return m_name; }
std::wstring CommandParamDesc::GetDescW() const { return m_description; }
std::wstring CommandParamDesc::GetTypeNameW() const { return TypeNameOfCode(m_type); }
int CommandParamDesc::GetType() const { return m_type; }

// --- CommandDesc ---------------------------------------------------------------

CommandDesc::CommandDesc() : m_name(L"unknown") {}

// Frees the descriptors, so pointers obtained from GetParamAt, GetResultAt or GetEventAt must not
// outlive this object.
CommandDesc::~CommandDesc() {
    ClearParamDescList(&m_params);
    ClearParamDescList(&m_results);
    ClearParamDescList(&m_events);
}

// Replaces name and description but leaves the three lists as they are, so it may be called before
// or after the Add methods.
void CommandDesc::SetDesc(std::wstring name, std::wstring description) {
    m_name = std::move(name);
    m_description = std::move(description);
}

void CommandDesc::SetDesc(std::string name, std::wstring description) {
    std::wstring wide;
    wide.reserve(name.size());
    for (char c : name) wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    // Moving the wide string selects the wide overload, which does the storing; this does not call
    // itself.
    SetDesc(std::move(wide), std::move(description));
}

// Entries keep the order in which they were added, and that order is their index. Duplicate names
// are accepted. Each descriptor has its own heap block, so a pointer from GetParamAt stays valid
// when a later AddParam makes the vector grow.
void CommandDesc::AddParam(std::wstring name, int type, std::wstring description) {
    m_params.push_back(std::make_unique<CommandParamDesc>(std::move(name), type, std::move(description)));
}
// The narrow name goes to the narrow constructor of CommandParamDesc, which does the widening.
void CommandDesc::AddParam(std::string name, int type, std::wstring description) {
    m_params.push_back(std::make_unique<CommandParamDesc>(std::move(name), type, std::move(description)));
}
void CommandDesc::AddResult(std::wstring name, int type, std::wstring description) {
    m_results.push_back(std::make_unique<CommandParamDesc>(std::move(name), type, std::move(description)));
}
void CommandDesc::AddResult(std::string name, int type, std::wstring description) {
    m_results.push_back(std::make_unique<CommandParamDesc>(std::move(name), type, std::move(description)));
}
void CommandDesc::AddEvent(std::wstring name, int type, std::wstring description) {
    m_events.push_back(std::make_unique<CommandParamDesc>(std::move(name), type, std::move(description)));
}
void CommandDesc::AddEvent(std::string name, int type, std::wstring description) {
    m_events.push_back(std::make_unique<CommandParamDesc>(std::move(name), type, std::move(description)));
}

int CommandDesc::GetParamCount() const { return static_cast<int>(m_params.size()); }
int CommandDesc::GetResultCount() const { return static_cast<int>(m_results.size()); }
int CommandDesc::GetEventCount() const { return static_cast<int>(m_events.size()); }

// The sign is tested before the cast to size_t, because a negative index would otherwise become a
// huge position. With two entries, index 1 gives the second and index 2 gives null. The list keeps
// ownership of the returned descriptor.
CommandParamDesc* CommandDesc::GetAt(const ParamDescList* list, int index) {
    if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
    return (*list)[static_cast<size_t>(index)].get();
}

CommandParamDesc* CommandDesc::GetParamAt(int index) const { return GetAt(&m_params, index); }
CommandParamDesc* CommandDesc::GetResultAt(int index) const { return GetAt(&m_results, index); }
CommandParamDesc* CommandDesc::GetEventAt(int index) const { return GetAt(&m_events, index); }

// A position outside the list reads as an unnamed descriptor of type -1.
namespace {
std::string NameOf(const CommandParamDesc* d) { return d ? d->GetName() : std::string(); }
std::string DescOf(const CommandParamDesc* d) { return d ? d->GetDesc() : std::string(); }
// Passes -1 through the same table as real codes, so a missing descriptor and one with an unlisted
// code give the same text.
std::string TypeNameOf(const CommandParamDesc* d) {
    return d ? d->GetTypeName() : ovel::NarrowAnsi(TypeNameOfCode(-1));
}
std::wstring NameWOf(const CommandParamDesc* d) { return d ? d->GetNameW() : std::wstring(); }
std::wstring DescWOf(const CommandParamDesc* d) { return d ? d->GetDescW() : std::wstring(); }
std::wstring TypeNameWOf(const CommandParamDesc* d) { return d ? d->GetTypeNameW() : TypeNameOfCode(-1); }
// -1 is used rather than 0 because 0 is a real code, VALUE.
int TypeOf(const CommandParamDesc* d) { return d ? d->GetType() : -1; }
}  // namespace

// These getters need no range check by the caller. With one parameter, GetParamName(1) gives an
// empty string and GetParamType(1) gives -1. An empty name alone does not prove a bad index, since
// a descriptor may have been added with one; compare with GetParamCount.
std::string CommandDesc::GetParamName(int index) const { return NameOf(GetParamAt(index)); }
std::string CommandDesc::GetParamDesc(int index) const { return DescOf(GetParamAt(index)); }
std::string CommandDesc::GetParamTypeName(int index) const { return TypeNameOf(GetParamAt(index)); }
std::wstring CommandDesc::GetParamNameW(int index) const { return NameWOf(GetParamAt(index)); }
std::wstring CommandDesc::GetParamDescW(int index) const { return DescWOf(GetParamAt(index)); }
std::wstring CommandDesc::GetParamTypeNameW(int index) const { return TypeNameWOf(GetParamAt(index)); }
int CommandDesc::GetParamType(int index) const { return TypeOf(GetParamAt(index)); }

std::string CommandDesc::GetResultName(int index) const { return NameOf(GetResultAt(index)); }
std::string CommandDesc::GetResultDesc(int index) const { return DescOf(GetResultAt(index)); }
std::string CommandDesc::GetResultTypeName(int index) const { return TypeNameOf(GetResultAt(index)); }
std::wstring CommandDesc::GetResultNameW(int index) const { return NameWOf(GetResultAt(index)); }
std::wstring CommandDesc::GetResultDescW(int index) const { return DescWOf(GetResultAt(index)); }
std::wstring CommandDesc::GetResultTypeNameW(int index) const { return TypeNameWOf(GetResultAt(index)); }
int CommandDesc::GetResultType(int index) const { return TypeOf(GetResultAt(index)); }

std::string CommandDesc::GetEventName(int index) const { return NameOf(GetEventAt(index)); }
std::string CommandDesc::GetEventDesc(int index) const { return DescOf(GetEventAt(index)); }
std::string CommandDesc::GetEventTypeName(int index) const { return TypeNameOf(GetEventAt(index)); }
std::wstring CommandDesc::GetEventNameW(int index) const { return NameWOf(GetEventAt(index)); }
std::wstring CommandDesc::GetEventDescW(int index) const { return DescWOf(GetEventAt(index)); }
std::wstring CommandDesc::GetEventTypeNameW(int index) const { return TypeNameWOf(GetEventAt(index)); }
int CommandDesc::GetEventType(int index) const { return TypeOf(GetEventAt(index)); }

std::string CommandDesc::GetCommandName() const { return ovel::NarrowAnsi(m_name); }
std::wstring CommandDesc::GetCommandNameW() const { return m_name; }
std::string CommandDesc::GetCommandDesc() const { return ovel::NarrowAnsi(m_description); }
std::wstring CommandDesc::GetCommandDescW() const { return m_description; }

// The title ends with a newline and every later line starts with one, which leaves a blank line
// below the title and no newline after the last row. A command "open" with text "Opens" and a
// parameter "path" of type 1 gives the title "open (Opens)", the heading, the rule and then
// "[PARAM]", "path", "{STRING}" and the description, parted by tabs.
std::wstring CommandDesc::GetDescW() const {
    std::wstring out = m_name + L" (" + m_description + L")\n";
    // Without parameters and results the text is just the title line. Events do not count here and
    // get no rows.
    if (!m_params.empty() || !m_results.empty()) {
        out += L"\nParam\tkey\ttype\tdescription";
        out += L"\n" + std::wstring(45, L'-');
    }
    for (const auto& d : m_params)
        out += L"\n[PARAM]\t" + d->GetNameW() + L"\t{" + d->GetTypeNameW() + L"}\t" + d->GetDescW();
    for (const auto& d : m_results)
        out += L"\n[RESULT]\t" + d->GetNameW() + L"\t{" + d->GetTypeNameW() + L"}\t" + d->GetDescW();
    return out;
}

// Builds the whole table wide first and converts once, so both forms have the same layout.
std::string CommandDesc::GetDesc() const { return ovel::NarrowAnsi(GetDescW()); }

// Clearing the vector destroys the descriptors it owns. A null list is ignored.
void CommandDesc::ClearParamDescList(ParamDescList* list) {
    if (list) list->clear();
}

// --- CommandDescException ----------------------------------------------------

CommandDescException::CommandDescException(const char* message, int index)
    : m_message(message ? message : "") {
    m_message += ", idx= ";
    m_message += static_cast<char>('0' + index);
}

CommandDescException::~CommandDescException() = default;

std::string CommandDescException::getMessage() const { return m_message; }

std::wstring CommandDescException::getMessageW() const { return ovel::WidenAnsi(m_message); }
