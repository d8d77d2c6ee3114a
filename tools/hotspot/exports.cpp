// HotspotCore.dll's twelve exports (ovel/hotspot/hotspot_core.h).
#include "ap_engine.h"

#include <ovel/hotspot/hotspot_core.h>

using hotspot::Engine;

extern "C" {

// Returns false while an engine exists. When Initialize fails, nothing here deletes the engine, so
// DeInit has to run before Init can be tried again.
bool __cdecl Init() {
    if (Engine()) return false;
    if (!hotspot::CreateEngine()) return false;
    return Engine()->Initialize();
}

void __cdecl DeInit() { hotspot::DeleteEngine(); }

// With no engine the answer is false, the same as for an engine that is not running.
bool __cdecl MobileAPIsRunning() { return Engine() && Engine()->IsRunning(); }

bool __cdecl StartMobileAP() { return Engine() && Engine()->Start(); }

void __cdecl StopMobileAP() {
    if (Engine()) Engine()->Stop();
}

// The capacity is checked before the cast, because -1 as a DWORD would become 4294967295.
bool __cdecl GetAPName(wchar_t* buffer, int capacity) {
    return Engine() && capacity > 0 && Engine()->GetName(buffer, static_cast<DWORD>(capacity));
}

void __cdecl SetAPName(const wchar_t* text) {
    if (Engine()) Engine()->SetName(text);
}

bool __cdecl GetAPKey(wchar_t* buffer, int capacity) {
    return Engine() && capacity > 0 && Engine()->GetKey(buffer, static_cast<DWORD>(capacity));
}

void __cdecl SetAPKey(const wchar_t* text) {
    if (Engine()) Engine()->SetKey(text);
}

void __cdecl SetNotifyCallback(hotspot_core::NotifyCallback callback) {
    if (Engine()) Engine()->SetCallback(callback);
}

// Without an engine, or with a capacity below 1, the buffer is left untouched.
void __cdecl GetError(wchar_t* buffer, int capacity) {
    if (Engine() && capacity > 0) Engine()->GetErrorText(buffer, static_cast<DWORD>(capacity));
}

void __cdecl StopICS() {
    if (Engine()) Engine()->StopIcs();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // extern "C"
