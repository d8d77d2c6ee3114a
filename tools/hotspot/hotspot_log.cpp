#include "hotspot_log.h"

#include <string>

namespace hotspot {

void WriteHotspotLog(const wchar_t* message) noexcept {
    try {
        std::wstring line = L"[MOBILEAP]";
        line += message;
        line += L"\r\n";
        ::OutputDebugStringW(line.c_str());
    } catch (...) {
    }
}

void WriteDebugText(const wchar_t* message) noexcept { ::OutputDebugStringW(message); }

}  // namespace hotspot
