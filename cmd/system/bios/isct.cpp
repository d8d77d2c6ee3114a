/*
 * Reads and switches iSCT through TIRN function 0x84 and keeps the last state read: 1 on, 0 off, 2
 * when it is not installed or not readable. InitIsct creates and loads the shared wrapper, then
 * asks for the state only if the registry key exists. Reading and switching both send a support
 * probe first and stop when the expected answer does not come back.
 */
#include <ovelcmd/system/isct.h>

#include <ovelcmd/engine/engine.h>

#include <ovel/tirn/probe.h>
#include <ovel/unique_handle.h>

#include <memory>

namespace ovelcmd {

namespace {

constexpr int kIsctFunction = 0x84;

std::atomic<int> g_status{0};
TirnInterface* g_wrapper = nullptr;

// The support probe made inside the operation: the call's result and whether
// the expected answer came back.
struct ProbeOutcome {
    int result;
    bool answered;
};

ProbeOutcome Probe(TirnInterface* wrapper) {
    unsigned char b[kTirnBufferSize] = {};
    tirn::WriteProbeRequest(b);
    const int result = wrapper ? wrapper->Call(kIsctFunction, b) : kTirnNotLoaded;
    return {result, tirn::IsProbeAnswer(b)};
}

void ProbeFailed() { ::OutputDebugStringW(L"[QVD] iSCT support probe failed"); }

}  // namespace

std::atomic<int>& IsctStatus() noexcept { return g_status; }
TirnInterface* IsctTirnInterface() noexcept { return g_wrapper; }

void InitIsct() noexcept {
    AddReleaseStep(&ReleaseIsct);
    InitIsct(g_wrapper);
}

void InitIsct(TirnInterface*& wrapper) noexcept {
    if (!wrapper) wrapper = new (std::nothrow) TirnInterface;
    if (wrapper) wrapper->Load();
    if (IsIsctInstalled() == 1) GetIsctStatus(wrapper);
    else g_status = 2;
}

int IsIsctInstalled() noexcept {
    ovel::UniqueRegKey key;
    // KEY_WOW64_64KEY selects the 64-bit registry view, so a 32-bit process looks in the same
    // place as a 64-bit one.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kIsctKey, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS)
        return 0;
    return 1;
}

void GetIsctStatus(TirnInterface* wrapper) noexcept {
    // Set first so that every early return, and an answer byte other than 0 or 1, leaves 2.
    g_status = 2;
    const ProbeOutcome probe = Probe(wrapper);
    if (probe.result != 0 || !probe.answered) {
        ProbeFailed();
        return;
    }
    unsigned char b[kTirnBufferSize] = {0x80};
    if (wrapper->Call(kIsctFunction, b) != 0) return;
    if (b[1] == 1) {
        ::OutputDebugStringW(L"[QVD] Get iSCT DEVICES_STATUS_On");
        g_status = 1;
    } else if (b[1] == 0) {
        ::OutputDebugStringW(L"[QVD] Get iSCT DEVICES_STATUS_OFF");
        g_status = 0;
    }
}

int SetIsctEnable(TirnInterface* wrapper, int enable) noexcept {
    if (!Probe(wrapper).answered) {
        ProbeFailed();
        return 0;
    }
    if (!wrapper || !wrapper->IsLoaded()) return 0;
    // Any non-zero enable is sent as 1: a value of 5 gives the request {0x81, 1}. This method does
    // not change g_status; GetIsctStatus has to be called to refresh it.
    unsigned char b[kTirnBufferSize] = {0x81, static_cast<unsigned char>(enable != 0 ? 1 : 0)};
    if (wrapper->Call(kIsctFunction, b) != 0) return 0;
    if (b[1] == 1) {
        ::OutputDebugStringW(L"[QVD] Set iSCT ENABLE");
        return 1;
    }
    if (b[1] == 0) {
        ::OutputDebugStringW(L"[QVD]  Set iSCT DISABLE");
        return 1;
    }
    return 0;
}

void ReleaseIsct() noexcept {
    delete g_wrapper;
    // Lets a later InitIsct create a new wrapper and a repeated release do nothing.
    g_wrapper = nullptr;
}

}  // namespace ovelcmd
