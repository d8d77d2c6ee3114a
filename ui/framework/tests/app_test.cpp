/*
 * Exercises application-level behaviour: settings kept in an ini file or in the registry, worker
 * threads sharing a locked counter, and two helper binaries. The profile tests build a local
 * CWinApp and read back what they wrote. The last two tests drive separate images: a program
 * judged by its exit code for a given argument, and a DLL loaded into this process and reached
 * through its exports.
 */
#include <ovelmfc/ovelmfc.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <string>

using testsupport::RunProgram;

namespace {

// The process id keeps runs side by side from sharing a section or key: in process 1234 the stem S
// gives S1234.
std::wstring Unique(const wchar_t* stem) { return stem + std::to_wstring(::GetCurrentProcessId()); }

}  // namespace

TEST(Profile, IniFileWithoutARegistryKey) {
    CWinApp app(L"OvelMfcProfile");
    std::wstring section = Unique(L"S");
    // Read before any write, so the default 5 must come back. The same default is passed again
    // after the write, where 1 shows that the stored value wins.
    EXPECT_EQ(app.GetProfileInt(section.c_str(), L"dmdg", 5), 5u);
    ASSERT_TRUE(app.WriteProfileInt(section.c_str(), L"dmdg", 1));
    ASSERT_TRUE(app.WriteProfileString(section.c_str(), L"Name", L"value"));
    EXPECT_EQ(app.GetProfileInt(section.c_str(), L"dmdg", 5), 1u);
    EXPECT_EQ(app.GetProfileString(section.c_str(), L"Name"), L"value");
    EXPECT_EQ(app.GetProfileString(section.c_str(), L"Missing", L"fallback"), L"fallback");
    app.WriteProfileString(section.c_str(), nullptr, nullptr);  // drops the section
}

TEST(Profile, RegistryBelowTheApplicationsKey) {
    CWinApp app(L"OvelMfcProfile");
    std::wstring company = Unique(L"OvelMfcTest");
    app.SetRegistryKey(company.c_str());
    EXPECT_EQ(app.GetProfileInt(L"Settings", L"dmdg", 0), 0u);
    ASSERT_TRUE(app.WriteProfileInt(L"Settings", L"dmdg", 3));
    ASSERT_TRUE(app.WriteProfileString(L"Settings", L"Text", L"t"));
    // The path is spelled out by hand: Software, the name given to SetRegistryKey, the application
    // name, then the section. Reading it without CWinApp proves where the value went, not just
    // that the class can read its own write.
    std::wstring key = L"Software\\" + company + L"\\OvelMfcProfile\\Settings";
    EXPECT_EQ(testsupport::RegGetDword(HKEY_CURRENT_USER, key, L"dmdg"), 3u);
    EXPECT_EQ(app.GetProfileInt(L"Settings", L"dmdg", 0), 3u);
    EXPECT_EQ(app.GetProfileString(L"Settings", L"Text"), L"t");
    testsupport::RegDeleteTree(HKEY_CURRENT_USER, L"Software\\" + company);
}

namespace {

struct Shared {
    CCriticalSection lock;
    int counter = 0;
};

// The increment reads, adds and writes, so without the lock two threads could lose updates and the
// total would fall short. The 9 becomes the thread's exit code.
UINT __cdecl CountUp(LPVOID param) {
    auto* shared = static_cast<Shared*>(param);
    for (int i = 0; i < 1000; ++i) {
        // TRUE locks at construction, and the destructor unlocks at the end of each round, which
        // lets the other thread in.
        CSingleLock hold(&shared->lock, TRUE);
        ++shared->counter;
    }
    return 9;
}

}  // namespace

TEST(Threads, WorkerThreadsAndACriticalSection) {
    Shared shared;
    CWinThread* threads[2];
    for (CWinThread*& t : threads) {
        // Started suspended so that m_bAutoDelete is cleared before the thread can run and finish.
        // Otherwise the object could delete itself along with the handle the test waits on.
        t = AfxBeginThread(&CountUp, &shared, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        ASSERT_NE(t, nullptr);
        t->m_bAutoDelete = FALSE;
        t->ResumeThread();
    }
    for (CWinThread* t : threads) {
        EXPECT_EQ(::WaitForSingleObject(t->m_hThread, 30000), WAIT_OBJECT_0);
        DWORD code = 0;
        ::GetExitCodeThread(t->m_hThread, &code);
        EXPECT_EQ(code, 9u);
        delete t;
    }
    // Two threads of 1000 rounds each; both have ended, so the counter can be read without the
    // lock.
    EXPECT_EQ(shared.counter, 2000);
}

TEST(Program, ExitCodesComeFromExitInstance) {
    struct Case {
        std::wstring arg;
        DWORD code;
    } cases[] = {
        {L"exit:7", 7},   // InitInstance gives up; ExitInstance's code
        {L"fail", 3},     // likewise, another code
        {L"window", 10},  // closing the main window ends the loop (quit code 0, +10)
    };
    for (const Case& c : cases) {
        testsupport::RunResult r = RunProgram(L"mfc_test_program.exe", {c.arg}, 30000);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, c.code);
    }
}

namespace {

using IntFn = int (*)();
using HwndFn = HWND (*)();
using InstanceFn = HINSTANCE (*)();

template <typename Fn>
Fn Export(HMODULE dll, const char* name) {
    // A name the DLL does not export gives null, which the caller has to test before calling.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(dll, name)));
}

}  // namespace

TEST(Module, DllApplicationResourcesAndPreTranslation) {
    HMODULE dll = ::LoadLibraryW((testsupport::SuiteDir() + L"mfc_test_module.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto init_count = Export<IntFn>(dll, "ModuleInitCount");
    auto create = Export<HwndFn>(dll, "ModuleCreateDialog");
    auto f2_count = Export<IntFn>(dll, "ModuleF2Count");
    auto resources = Export<InstanceFn>(dll, "ModuleResourceHandle");
    ASSERT_TRUE(init_count && create && f2_count && resources);

    EXPECT_EQ(init_count(), 1);  // InitInstance ran at load
    EXPECT_EQ(resources(), reinterpret_cast<HINSTANCE>(dll));
    EXPECT_NE(AfxGetResourceHandle(), reinterpret_cast<HINSTANCE>(dll));
    HWND dialog = create();
    ASSERT_NE(dialog, nullptr);
    ::PostMessageW(::GetDlgItem(dialog, 1001), WM_KEYDOWN, VK_F2, 0);
    testsupport::PumpQueued();  // this program's loop, not the module's
    // The key went to a child control, while the count is kept by the dialog's own filter, so 1
    // shows that the filter also covers its children.
    EXPECT_EQ(f2_count(), 1);

    ::FreeLibrary(dll);  // ExitInstance destroys the dialog
    EXPECT_FALSE(::IsWindow(dialog));
}
