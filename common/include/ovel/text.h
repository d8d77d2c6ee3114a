// Text conversions with an explicit code page.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ovel {

inline std::wstring Widen(std::string_view s, UINT code_page = CP_UTF8) {
    if (s.empty()) return {};
    int n = ::MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(code_page, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

inline std::string Narrow(std::wstring_view s, UINT code_page = CP_UTF8) {
    if (s.empty()) return {};
    int n = ::WideCharToMultiByte(code_page, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(code_page, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The system's ANSI code page, up to the first NUL: the conversion the base
// library's string2wstring and wstring2string make.
inline std::wstring WidenAnsi(const std::string& s) { return Widen(s.c_str(), CP_ACP); }
inline std::string NarrowAnsi(const std::wstring& s) { return Narrow(s.c_str(), CP_ACP); }

// Case-insensitive equality as Windows compares file and account names
// (ordinal, upper-case table).
inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) noexcept {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// ASCII letters only: element, message and command names.
inline bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace ovel
