// Test harness of the hardware feature library: a private copy of the
// library in a folder of its own (its "conf.ini", "ModelType.ini" and the
// programs it starts are the test's), a private current-user hive, and a
// private simulated notebook.
#pragma once

#include <testsupport/registry.h>

#include <hwfeat/HwFeat.h>

#include <testsupport/simstate.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace hwtest {

using testsupport::PrivateUserHive;

// A folder with a copy of HwFeat.dll, loaded on first use.
class PrivateSuite {
public:
    explicit PrivateSuite(const std::wstring& name);
    ~PrivateSuite();
    PrivateSuite(const PrivateSuite&) = delete;
    PrivateSuite& operator=(const PrivateSuite&) = delete;

    // Copies a program of the suite's folder into this folder under a name.
    void AddProgram(const std::wstring& from, const std::wstring& as);
    void WriteFile(const std::wstring& name, const std::string& text);
    [[nodiscard]] std::string ReadFile(const std::wstring& name) const;
    [[nodiscard]] const std::wstring& Dir() const { return dir_; }

    HMODULE Module();
    void Unload();

    template <typename Fn>
    Fn Get(const char* name) {
        auto p = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(Module(), name)));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }

private:
    std::wstring dir_;
    HMODULE module_ = nullptr;
};

class HwFeatTest : public ::testing::Test {
protected:
    // The radio presence flags the library reads when it loads.
    void SetPresence(bool wwan, bool bt);
    void SetBios(const std::wstring& name, DWORD value) { simnb::SetDword(L"Bios", name, value); }
    // CallBIOSInterface requests of one function ("69: ..."), in order.
    std::vector<std::wstring> BiosCallsOf(int function) const;
    std::vector<std::wstring> BiosEntries() const { return simnb::GetLines(L"Bios", L"Entries"); }
    DWORD UserDword(const wchar_t* key, const wchar_t* name, DWORD fallback = 0xDEAD) const;

    testsupport::ScopedSimInstance sim_{L"hwfeat"};
    PrivateUserHive hive_{sim_.Name()};
    PrivateSuite suite_{sim_.Name()};
};

}  // namespace hwtest

// An export of the test's library copy, typed as the header declares it.
#define HW(name) (suite_.Get<decltype(&::name)>(#name))
