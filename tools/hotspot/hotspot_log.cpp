/*
 * Builds one prefixed line and sends it to the debugger, dropping the message when memory runs
 * out.
 */
#include "hotspot_log.h"

#include <new>
#include <string>

namespace hotspot {

void WriteHotspotLog(const wchar_t* message) noexcept {
    try {
        std::wstring line = L"[MOBILEAP]";
        line += message;
        line += L"\r\n";
        ::OutputDebugStringW(line.c_str());
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace hotspot
