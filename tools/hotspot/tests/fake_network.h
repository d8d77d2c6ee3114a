// The unit tests' network boundary and wait: adapters, Internet state and the
// network list manager's answers set by the test; every fixed wait recorded.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace fakenet {

struct Adapter {
    const char* address;  // dotted IPv4
    GUID guid;
    bool reaches_internet = false;
    DWORD answer_after_ms = 0;  // the network list manager's delay
};

void SetAdapters(const std::vector<Adapter>& adapters);
void SetInternet(bool connected, bool offline = false);
// The fixed waits since the last call, oldest first.
std::vector<DWORD> TakeWaits();

}  // namespace fakenet
