/*
 * Answers questions about the Windows version, language and user, and posts messages to windows by
 * title.
 */
#include <osdcontrol/environment.h>

#include <ovel/account.h>

#include <cstdarg>
#include <cstdio>

namespace osd {

// Pads to four upper-case hex digits, so 0x409 gives 0409.
std::wstring FormatLanguageId(LANGID id) {
    wchar_t text[8] = {};
    std::swprintf(text, 8, L"%04X", static_cast<unsigned>(id));
    return text;
}

// Returns 1 for major version 5, 2 for 6, and 0 for anything else or a failed query.
int GetWindowsGeneration() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&info)) return 0;
#pragma GCC diagnostic pop
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
    if (info.dwMajorVersion == 5) return 1;
    if (info.dwMajorVersion == 6) return 2;
    return 0;
}

bool IsKoreanUiLanguage() {
    if (GetWindowsGeneration() == 2) return FormatLanguageId(UserDefaultUiLanguage()) == L"0412";
    return SystemDefaultLanguage() == 0x0412;
}

std::wstring GetLogonUserName() { return ovel::CurrentUserName(); }

// Does nothing if no top-level window has this title.
void PostToWindowTitled(const wchar_t* title, UINT message) {
    if (HWND window = ::FindWindowW(nullptr, title)) ::PostMessageW(window, message, 0, 0);
}

}  // namespace osd
