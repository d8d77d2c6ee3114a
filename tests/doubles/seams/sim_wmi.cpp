// The engine's WMI boundary answered by the simulated notebook, for test
// programs (Wine's WMI reports the host's chassis and model). Linked into a
// test program, it takes the place of the engine's own WMI unit.
//
// Component "Wmi":
//   Status              DWORD: 1 no locator, 2 no connection, 3 the query fails
//   <Class>.<Property>  lines, one per object: the first array element (decimal)
//                       or the text (or the number); a missing value: no objects
#include <ovelcmd/engine/wmi_query.h>

#include <simnb/state.h>

#include <cwchar>
#include <string>

namespace ovelcmd::wmi {

namespace {

Status Injected() {
    switch (simnb::GetDword(L"Wmi", L"Status", 0)) {
        case 1: return Status::NoLocator;
        case 2: return Status::NoConnection;
        case 3: return Status::QueryFailed;
        default: return Status::Ok;
    }
}

// "SELECT * FROM <Class>" -> "<Class>.<property>"
std::wstring ValueName(const wchar_t* query, const wchar_t* property) {
    const std::wstring text(query);
    const std::size_t from = text.rfind(L"FROM ");
    return (from == std::wstring::npos ? text : text.substr(from + 5)) + L"." + property;
}

}  // namespace

Status FirstArrayElements(const wchar_t* query, const wchar_t* property, std::vector<int>& values) {
    const Status status = Injected();
    if (status != Status::Ok) return status;
    for (const std::wstring& line : simnb::GetLines(L"Wmi", ValueName(query, property)))
        values.push_back(static_cast<int>(std::wcstol(line.c_str(), nullptr, 10)));
    return status;
}

Status TextValues(const wchar_t* query, const wchar_t* property, std::vector<std::wstring>& values) {
    const Status status = Injected();
    if (status != Status::Ok) return status;
    for (const std::wstring& line : simnb::GetLines(L"Wmi", ValueName(query, property))) values.push_back(line);
    return status;
}

Status NumberValues(const wchar_t* query, const wchar_t* property, std::vector<int>& values) {
    return FirstArrayElements(query, property, values);
}

}  // namespace ovelcmd::wmi
