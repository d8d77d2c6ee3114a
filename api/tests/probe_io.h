// What the API probes share: the API library they load, its functions by
// name, and a line to standard output.
#pragma once

#include <windows.h>

#include <string>

namespace probe {

inline HMODULE g_api = nullptr;

template <typename F>
F Api(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(g_api, name)));
}

inline void Say(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace probe
