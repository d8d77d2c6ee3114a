// Gives a test a simulated notebook of its own.
#pragma once

#include <simnb/state.h>

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Sets SIMNB_INSTANCE to a name unique to this test process for its
// lifetime (child processes inherit it) and clears that instance on entry and
// exit. Restores the previous instance afterwards.
class ScopedSimInstance {
public:
    explicit ScopedSimInstance(const std::wstring& tag = L"test");
    ~ScopedSimInstance();
    ScopedSimInstance(const ScopedSimInstance&) = delete;
    ScopedSimInstance& operator=(const ScopedSimInstance&) = delete;
    [[nodiscard]] const std::wstring& Name() const { return name_; }

private:
    std::wstring name_;
    std::wstring previous_;
    bool had_previous_ = false;
};

// The lines a recorder copy (a stand-in of a tool the suite starts) wrote
// under `value` of the component "Recorder", once there are at least
// `count`: a started program records after its start returns. What is there
// after timeout_ms otherwise. Pumps the calling thread's messages meanwhile.
std::vector<std::wstring> WaitForRecorded(const std::wstring& value, size_t count = 1, DWORD timeout_ms = 60000);

}  // namespace testsupport
