// The IME hook library as the key hook drives it, with a stand-in library in
// the test program's folder: one HookStart per start, again at resume, and
// HookStop only while the library is held.
#include <ovelcmd/system/keyhook.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <dbt.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ovelcmd::KeyHookWnd;
using Calls = std::vector<std::wstring>;

// The library's calls since the last look.
Calls TakeImeCalls() {
    Calls calls = simnb::GetLines(L"ImeHook", L"Calls");
    simnb::DeleteValue(L"ImeHook", L"Calls");
    return calls;
}

void Resume(HWND window) { ::SendMessageW(window, WM_POWERBROADCAST, 0x12, 0); }

class KeyHookImeTest : public ::testing::Test {
protected:
    void SetUp() override { TakeImeCalls(); }
    void TearDown() override { KeyHookWnd::Instance().Stop(); }
    testsupport::ScopedSimInstance sim_{L"keyhook-ime"};
};

TEST_F(KeyHookImeTest, OneHookStartPerStartAndPerResume) {
    KeyHookWnd& hook = KeyHookWnd::Instance();
    hook.Start(8, 0, true);
    EXPECT_EQ(TakeImeCalls(), (Calls{L"load", L"HookStart"}));
    hook.Start(8, 0, true);  // running: nothing again
    EXPECT_TRUE(TakeImeCalls().empty());

    // A resume starts the hook of the loaded library again.
    Resume(hook.Window());
    EXPECT_EQ(TakeImeCalls(), (Calls{L"HookStart"}));

    hook.Stop();
    EXPECT_EQ(TakeImeCalls(), (Calls{L"HookStop", L"unload"}));
    EXPECT_FALSE(hook.ImeLoaded());
}

TEST_F(KeyHookImeTest, NothingIsLoadedOrStoppedWithoutImeSupport) {
    KeyHookWnd& hook = KeyHookWnd::Instance();
    hook.Start(8, 0, false);
    Resume(hook.Window());
    hook.Stop();
    EXPECT_TRUE(TakeImeCalls().empty());
}

TEST_F(KeyHookImeTest, AUsbReloadReleasesTheLibraryUntilTheNextResume) {
    KeyHookWnd& hook = KeyHookWnd::Instance();
    hook.Start(8, 10, true);
    TakeImeCalls();
    const std::wstring name = L"\\\\?\\PCI#VEN_8086#3&11583659&0&C8#{ad498944-762f-11d0-8dcb-00c04fc3358c}";
    std::vector<unsigned char> storage(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + name.size() * sizeof(wchar_t), 0);
    auto* notice = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
    notice->dbcc_size = static_cast<DWORD>(storage.size());
    notice->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(notice->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    ::SendMessageW(hook.Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(notice));
    EXPECT_EQ(TakeImeCalls(), (Calls{L"HookStop", L"unload"}));

    hook.Stop();  // released already: no HookStop
    EXPECT_TRUE(TakeImeCalls().empty());

    hook.Start(8, 10, true);
    Resume(hook.Window());
    EXPECT_EQ(TakeImeCalls(), (Calls{L"load", L"HookStart", L"HookStart"}));
}

}  // namespace
