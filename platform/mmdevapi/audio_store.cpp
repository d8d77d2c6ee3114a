/*
 * Maps the simulated playback endpoints onto named values of one store component and keeps no copy
 * here, so each getter asks the store again. Values of a single endpoint are found by a prefix
 * joined to its id. Plain setters write one value without a lock; counters, which must be read
 * before they are written, go through AddToCount. A look is a handshake of two numbers: AskForLook
 * raises one, and the watching process later copies it to the other.
 */
#include "audio_store.h"

#include <simnb/state.h>

#include <algorithm>
#include <cstring>

namespace audiosim {

namespace {

std::wstring Name(std::wstring_view prefix, std::wstring_view id) {
    std::wstring name(prefix);
    name += id;
    return name;
}

}  // namespace

std::vector<std::wstring> Endpoints() { return simnb::GetLines(kComponent, L"Endpoints"); }
void SetEndpoints(const std::vector<std::wstring>& ids) { simnb::SetLines(kComponent, L"Endpoints", ids); }

std::wstring DefaultEndpoint() { return simnb::GetString(kComponent, L"Default", L""); }
void SetDefaultEndpoint(std::wstring_view id) { simnb::SetString(kComponent, L"Default", id); }

// The store has no float type, so the bit pattern travels in a DWORD: 0.5 is kept as 0x3F000000. A
// missing level reads as 0 bits, which is 0.0.
float Level(std::wstring_view id) {
    const DWORD bits = simnb::GetDword(kComponent, Name(L"Level.", id), 0);
    float scalar;
    std::memcpy(&scalar, &bits, sizeof scalar);
    return scalar;
}

void SetLevel(std::wstring_view id, float scalar) {
    DWORD bits;
    std::memcpy(&bits, &scalar, sizeof bits);
    simnb::SetDword(kComponent, Name(L"Level.", id), bits);
}

bool Muted(std::wstring_view id) { return simnb::GetDword(kComponent, Name(L"Mute.", id), 0) != 0; }
void SetMuted(std::wstring_view id, bool muted) { simnb::SetDword(kComponent, Name(L"Mute.", id), muted ? 1 : 0); }

bool Fails(std::wstring_view member) {
    const auto failing = simnb::GetLines(kComponent, L"Fail");
    return std::find(failing.begin(), failing.end(), member) != failing.end();
}
void SetFailing(const std::vector<std::wstring>& members) { simnb::SetLines(kComponent, L"Fail", members); }

DWORD VolumeCallbackCount() { return simnb::GetDword(kComponent, kVolumeCallbacks, 0); }
DWORD DeviceCallbackCount() { return simnb::GetDword(kComponent, kDeviceCallbacks, 0); }

DWORD AskForLook() {
    AddToCount(L"LookAsked", 1);
    return LookAsked();
}
DWORD LookAsked() { return simnb::GetDword(kComponent, L"LookAsked", 0); }
DWORD LookDone() { return simnb::GetDword(kComponent, L"LookDone", 0); }
void SetLookDone(DWORD look) { simnb::SetDword(kComponent, L"LookDone", look); }

void AddToCount(std::wstring_view name, int delta) {
    const std::wstring lockName = L"Local\\SimNbAudioCount." + simnb::Instance();
    HANDLE lock = ::CreateMutexW(nullptr, FALSE, lockName.c_str());
    if (lock) ::WaitForSingleObject(lock, 5000);
    const DWORD now = simnb::GetDword(kComponent, name, 0);
    // Goes through int so that a negative delta counts down: 3 with -1 becomes 2.
    simnb::SetDword(kComponent, name, static_cast<DWORD>(static_cast<int>(now) + delta));
    if (lock) {
        ::ReleaseMutex(lock);
        ::CloseHandle(lock);
    }
}

}  // namespace audiosim
