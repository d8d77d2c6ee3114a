// Stand-in of the touch-controller maker's configuration tool: applies the
// configuration of the folder it is started in to the simulated controller.
// The configuration is "maxtouch.cfg" in the current folder, an INI file
// whose [CONFIG] CHECKSUM (hexadecimal, "0x" optional) becomes the
// controller's configuration checksum. Each run appends the folder to the
// component's "Applied" lines ("missing" when the file or value is absent,
// which changes nothing).
#include "controller.h"

#include <simnb/state.h>

#include <cwchar>
#include <string>

int wmain() {
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"\\maxtouch.cfg";
    wchar_t text[32] = {};
    ::GetPrivateProfileStringW(L"CONFIG", L"CHECKSUM", L"", text, 32, file.c_str());
    wchar_t* end = nullptr;
    const unsigned long checksum = std::wcstoul(text, &end, 16);
    if (!text[0] || (end && *end)) {
        simnb::AppendLine(mxtsim::kComponent, L"Applied", std::wstring(folder) + L" missing");
        return 1;
    }
    simnb::SetDword(mxtsim::kComponent, L"ConfigChecksum", checksum & 0xFFFFFF);
    simnb::AppendLine(mxtsim::kComponent, L"Applied", folder);
    return 0;
}
