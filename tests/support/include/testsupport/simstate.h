// Gives a test a simulated notebook of its own.
#pragma once

#include <simnb/state.h>

#include <string>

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

}  // namespace testsupport
