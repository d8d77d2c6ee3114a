// Trace lines for a debugger or a debug-output reader: the one way the
// product says what failed where a caller sees only "no result".
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <new>
#include <string>

namespace ovel {

// The text as it is: a caller that wants a line end writes it. Never throws,
// so a catch block can trace what it caught.
inline void Trace(const wchar_t* text) noexcept { ::OutputDebugStringW(text); }
inline void Trace(const std::wstring& text) noexcept { ::OutputDebugStringW(text.c_str()); }
// Texts that are ANSI already go out as they are.
inline void Trace(const char* text) noexcept { ::OutputDebugStringA(text); }

// "source: text" as one line; the text alone when the line cannot be built.
inline void TraceLine(const wchar_t* source, const std::wstring& text) noexcept {
    try {
        Trace(std::wstring(source) + L": " + text + L"\n");
    } catch (const std::bad_alloc&) {
        Trace(text);
    }
}

// A printf-style text, cut to 511 characters.
inline void TraceFormat(const wchar_t* format, ...) noexcept {
    wchar_t text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(text, sizeof text / sizeof text[0], format, args);
    va_end(args);
    if (n < 0) text[sizeof text / sizeof text[0] - 1] = L'\0';
    ::OutputDebugStringW(text);
}

inline void TraceFormat(const char* format, ...) noexcept {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ::OutputDebugStringA(text);
}

}  // namespace ovel
