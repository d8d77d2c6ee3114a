// The window harness's host (tests/window/host) and the tests that drive its
// process: a mark posted to the host's own window comes back as the window's
// property once the host's thread has handled it, and so every message posted
// to that thread's windows before it.
#pragma once

#include <windows.h>

namespace testsupport::window_host {

// The host's own window: never shown, titled this and the simulated
// notebook's instance.
constexpr wchar_t kTitlePrefix[] = L"OvelWindowHost:";
// Posted with the mark in lParam; the host stores it as kMarkProperty.
constexpr UINT kMarkMessage = WM_APP + 0x4D4B;
constexpr wchar_t kMarkProperty[] = L"OvelWindowHostMark";

}  // namespace testsupport::window_host
