/*
 * Gives a test a simulated instance of its own and waits for lines recorded there. The constructor
 * switches to a name made from process id and counter and clears it; the destructor clears it
 * again before switching back.
 */
#include "testsupport/simstate.h"

#include "testsupport/window.h"

#include <windows.h>

namespace testsupport {

ScopedSimInstance::ScopedSimInstance(const std::wstring& tag) {
    static LONG counter = 0;
    name_ = tag + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(::InterlockedIncrement(&counter));
    wchar_t buf[128] = {};
    DWORD n = ::GetEnvironmentVariableW(L"SIMNB_INSTANCE", buf, 128);
    had_previous_ = n > 0 && n < 128;
    if (had_previous_) previous_.assign(buf, n);
    simnb::UseInstance(name_.c_str());
    simnb::Clear();
}

ScopedSimInstance::~ScopedSimInstance() {
    simnb::Clear();
    simnb::UseInstance(had_previous_ ? previous_.c_str() : nullptr);
}

std::vector<std::wstring> WaitForRecorded(const std::wstring& value, size_t count, DWORD timeout_ms) {
    std::vector<std::wstring> lines;
    // A timeout returns the lines read last, so callers must check the count.
    PumpUntil([&] { return (lines = simnb::GetLines(L"Recorder", value)).size() >= count; }, timeout_ms);
    return lines;
}

}  // namespace testsupport
