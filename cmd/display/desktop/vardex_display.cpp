/*
 * Looks through the OEM strings that WMI reports for the computer and publishes, as an atomic
 * number, whether one of them has the expected mark.
 */
#include <ovelcmd/display/vardex_display.h>

#include <ovelcmd/display/brightness.h>

#include <ovelcmd/engine/engine.h>

#include <ovelcmd/engine/wmi_query.h>

#include <ovel/com_ptr.h>
#include <ovel/trace.h>

#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

namespace ovelcmd {

// 1 means a marked string was found. 2 means none was found, the query failed or InitVardexDisplay
// has not run yet.
std::atomic<int>& VardexDisplayPresent() noexcept {
    static std::atomic<int> present{2};
    return present;
}

namespace display {

// The mark is a P as the eleventh character. The length test comes first so that index 10 exists.
bool IsVardexOemString(const std::wstring& text) noexcept { return text.size() >= 11 && text[10] == L'P'; }

void InitVardexDisplay() noexcept {
    {
        const ovel::ComScope com;
        // Another part of the process may have set the security already.
        ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                               nullptr, EOAC_NONE, nullptr);
        int present = 2;
        try {
            std::vector<std::wstring> first;
            if (wmi::TextValues(L"SELECT * FROM Win32_ComputerSystem", L"OEMStringArray", first) == wmi::Status::Ok)
                for (const std::wstring& text : first)
                    if (IsVardexOemString(text)) present = 1;
        } catch (...) {
            ovel::Trace(L"InitVardexDisplay: the OEM strings were not read (exception)\n");
            present = 2;
        }
        // Stored once, after the search, so readers don't see a half-finished answer.
        VardexDisplayPresent() = present;
    }
    WriteCompletionLine(L"VardexDisplay");
}

}  // namespace display

}  // namespace ovelcmd
