// The server's busy mark: while the window thread works (a request, or a
// message of the engine's windows and timers), watchdogs that find the
// window silent read that it is busy, and since when (the start of the
// work's latest step).
#include "server.h"

#include <cmdtransport/command_log.h>

#include <ovel/busy_mark.h>
#include <ovel/unique_handle.h>

#include <bcrypt.h>
#include <sddl.h>

namespace cmdserver {

namespace {

ovel::UniqueHandle g_mapping;
ovel::UniqueMapView g_view;
ovel::BusyMarkRecord* g_mark = nullptr;
DWORD g_number = 0;  // the random part of the mark's name
int g_depth = 0;     // on the window thread only

// A name taken already (by anyone) is given up for another number.
constexpr int kNameAttempts = 4;

bool RandomNumber(DWORD& number) {
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number), sizeof number,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace

bool CreateBusyMark(const cmdtransport::Sid& reader) {
    const std::wstring self = cmdtransport::CurrentUserSid().ToString();
    if (self.empty()) return false;
    // Only the server writes it; the served user's programs read it.
    std::wstring text = L"O:" + self + L"D:P(A;;GA;;;" + self + L")";
    if (!reader.empty() && reader != cmdtransport::CurrentUserSid()) text += L"(A;;GR;;;" + reader.ToString() + L")";
    text += L"S:(ML;;NW;;;ME)";
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, descriptor.put(),
                                                                nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    for (int attempt = 0; attempt < kNameAttempts && !g_mapping; ++attempt) {
        if (!RandomNumber(g_number)) break;
        const std::wstring name = ovel::BusyMarkName(::GetCurrentProcessId(), g_number);
        g_mapping.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                             sizeof(ovel::BusyMarkRecord), name.c_str()));
        const DWORD error = ::GetLastError();
        if (g_mapping && error != ERROR_ALREADY_EXISTS) break;
        g_mapping.reset();
        cmdtransport::WriteCommandLog(name + L" not made (taken, or error " + std::to_wstring(error) + L")");
    }
    descriptor.reset();
    if (!g_mapping) {
        cmdtransport::WriteCommandLogAnsi("No busy mark: watchdogs cannot tell a busy server from a hung one");
        return false;
    }
    g_view.reset(::MapViewOfFile(g_mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(ovel::BusyMarkRecord)));
    g_mark = static_cast<ovel::BusyMarkRecord*>(g_view.get());
    return g_mark != nullptr;
}

void PublishBusyMark(HWND window) noexcept {
    if (g_mark) ::SetWindowLongW(window, ovel::kBusyMarkWindowBytes, static_cast<LONG>(g_number));
}

void RefreshBusyMark() noexcept {
    if (g_depth > 0 && g_mark) ::InterlockedExchange(&g_mark->since, static_cast<LONG>(::GetTickCount()));
}

// Plain stores into the mapping: no system call on the request path.
BusyScope::BusyScope() noexcept {
    if (g_depth++ != 0 || !g_mark) return;
    ::InterlockedExchange(&g_mark->since, static_cast<LONG>(::GetTickCount()));
    ::InterlockedExchange(&g_mark->busy, 1);
}

BusyScope::~BusyScope() {
    if (--g_depth == 0 && g_mark) ::InterlockedExchange(&g_mark->busy, 0);
}

bool InWork() noexcept { return g_depth > 0; }

}  // namespace cmdserver
