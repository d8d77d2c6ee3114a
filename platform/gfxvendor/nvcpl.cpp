// nVidia control-panel library of the simulated notebook: its text commands
// switch the topology. Names: DA the panel, AA the CRT, TA the TV, DB the
// first and DC the second digital display (DVI, HDMI).
// Component "NvCpl": Calls (the text commands and the queries), Absent,
// <Call>Results (see gfxsim.h).
#include "gfxsim.h"

#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kComponent[] = L"NvCpl";
// The index is gfxsim's display kind, so the order has to match its kind constants. A null entry
// is a kind without a name here, and both loops below test for it before use.
constexpr const wchar_t* kNames[gfxsim::kKinds] = {L"DA", L"AA", L"TA", L"DB", L"DC", nullptr, nullptr};

// An injected value replaces only the return value. Callers pass their natural result once their
// work is done, so an injected 0 from dtcfgex still leaves the topology switched.
int Result(const wchar_t* call, int natural) {
    std::optional<long> injected = gfxsim::Injected(kComponent, call);
    return injected ? static_cast<int>(*injected) : natural;
}

// Strips leading "#" and "-" characters, so "#AA" and "AA" both give 1. The match is
// case-sensitive, and an unknown or empty name gives -1.
int KindOfName(std::wstring name) {
    while (!name.empty() && (name[0] == L'#' || name[0] == L'-')) name.erase(0, 1);
    for (int k = 0; k < gfxsim::kKinds; ++k)
        if (kNames[k] && name == kNames[k]) return k;
    return -1;
}

// Bit k of the mask selects kNames[k]: bits 0 and 1 with hashes give "#DA,#AA". The order is that
// of the table, and an empty mask gives an empty text.
std::wstring NamesOf(unsigned kinds, bool withHash) {
    std::wstring text;
    for (int k = 0; k < gfxsim::kKinds; ++k) {
        if (!kNames[k] || !(kinds & (1u << k))) continue;
        if (!text.empty()) text += L",";
        text += (withHash ? L"#" : L"") + std::wstring(kNames[k]);
    }
    return text;
}

// The size counts characters including the null, so longer text is cut to size - 1 and the call
// still answers 1.
int CopyText(const std::wstring& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    wcsncpy(buffer, text.c_str(), static_cast<size_t>(size) - 1);
    // wcsncpy writes no null when the text fills the count, so the last place is set by hand.
    buffer[size - 1] = L'\0';
    return 1;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // FALSE on process attach makes the load itself fail, which is how a program sees the library
    // as absent.
    return reason == DLL_PROCESS_ATTACH && gfxsim::Absent(kComponent) ? FALSE : TRUE;
}

int __cdecl dtcfgex(const wchar_t* command) {
    if (!command) return 0;
    // Recorded before parsing, so refused and malformed commands appear in Calls too.
    gfxsim::Record(kComponent, command);
    std::wistringstream in(command);
    std::vector<std::wstring> words;
    for (std::wstring w; in >> w;) words.push_back(w);
    bool ok = true;
    // "setview 1 clone DA AA" gives first 0 and second 1; words[1] is not looked at. A name that
    // yields -1 stops the && chain before Show, so the topology stays as it was and the answer is
    // 0.
    if (words.size() >= 4 && words[0] == L"setview") {
        const int first = KindOfName(words[3]), second = words.size() > 4 ? KindOfName(words[4]) : -1;
        if (words[2] == L"standard") ok = first >= 0 && gfxsim::Show(first, -1, false);
        else if (words[2] == L"clone") ok = first >= 0 && second >= 0 && gfxsim::Show(first, second, false);
        else if (words[2] == L"dualview") ok = first >= 0 && second >= 0 && gfxsim::Show(first, second, true);
        else ok = false;
    } else if (words.size() >= 1 && words[0] == L"detach") {
        // Keeps only the first display of source 0. With nothing on that source the command
        // changes nothing and still answers 1.
        std::vector<int> primary = gfxsim::KindsOnSource(0);
        if (!primary.empty()) gfxsim::Show(primary[0], -1, false);
    } else if (words.size() >= 3 && words[0] == L"rotate") {
        const int degrees = std::wcstol(words[2].c_str(), nullptr, 10);
        // The mask keeps the quarter turns in 0 to 3: 270 gives 3, 360 wraps to 0.
        gfxsim::SetOrientation(words[1] == L"2" ? 1 : 0, static_cast<DWORD>((degrees / 90) & 3));
    }
    return Result(L"dtcfgex", ok ? 1 : 0);
}

int __cdecl NvGetWindowsDisplayState(int) { return Result(L"NvGetWindowsDisplayState", gfxsim::Extended() ? 5 : 1); }

int __cdecl NvGetDisplayInfo(const wchar_t* name, void* record) {
    if (!name || !record) return 0;
    const int kind = KindOfName(name);
    auto* bytes = static_cast<BYTE*>(record);
    for (const gfxsim::Output& o : gfxsim::Outputs()) {
        if (o.kind != kind || kind < 0) continue;
        const int width = static_cast<int>(o.width), height = static_cast<int>(o.height), refresh = 60;
        const int degrees = static_cast<int>(gfxsim::Orientation(o.source) * 90);
        // The record is untyped, so fields go in by byte offset. The caller's buffer must hold at
        // least 1728 bytes, the end of the field at 1724.
        memcpy(bytes + 1660, &width, 4);
        memcpy(bytes + 1664, &height, 4);
        memcpy(bytes + 1668, &refresh, 4);
        memcpy(bytes + 1724, &degrees, 4);
        return Result(L"NvGetDisplayInfo", 1);
    }
    return Result(L"NvGetDisplayInfo", 0);
}

int __cdecl NvGetTVConnectedStatus(int* status) {
    if (!status) return 0;
    *status = (gfxsim::ConnectedKinds() & (1u << gfxsim::kTv)) ? 1 : 0;
    return Result(L"NvGetTVConnectedStatus", 1);
}

int __cdecl NvCplRefreshConnectedDevices(int) { return Result(L"NvCplRefreshConnectedDevices", 1); }

int __cdecl NvCplGetRealConnectedDevicesString(wchar_t* buffer, int size, int) {
    // Returned without Result, so injection does not reach the two string queries.
    return CopyText(NamesOf(gfxsim::ConnectedKinds(), true), buffer, size);
}

int __cdecl NvCplGetActiveDevicesString(wchar_t* buffer, int size, int) {
    return CopyText(NamesOf(gfxsim::ActiveKinds(), false), buffer, size);
}

}  // extern "C"
