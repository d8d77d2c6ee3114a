// The Sound page and the touch screen page in this process, bound through
// the public API to the suite's command server and the real engine on the
// simulated notebook: preset and chart clicks reach the audio-effect
// server behind the runner and are read back; the touch switch writes the user's touch
// setting and a sensitivity box loads its configuration, whose checksum
// the page reads back.
#include "pages/ContentsChild_IN_TouchScreen.h"
#include "pages/Contents_Sound.h"
#include "resource.h"

#include <cmdtest/real_engine.h>
#include <kit8/kit.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <simnb/state.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace testsupport;

namespace {

constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kEffectClass[] = L"Software\\Classes\\CLSID\\{38361248-B055-4EA8-A373-940464FB318E}";
constexpr wchar_t kTouchKey[] = L"Software\\Microsoft\\Wisp\\Touch";
constexpr REGSAM k32 = KEY_WOW64_32KEY;

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

// The audio-effect server registered in the prefix for the run.
struct RegisteredEffectServer {
    RegisteredEffectServer() {
        RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
        const std::wstring server = std::wstring(kEffectClass) + L"\\InprocServer32";
        RegSetString(HKEY_LOCAL_MACHINE, server, L"", SuiteDir() + L"..\\platform-bin\\AurivoxFx.dll");
        RegSetString(HKEY_LOCAL_MACHINE, server, L"ThreadingModel", L"Both");
    }
    ~RegisteredEffectServer() {
        RegDeleteTree(HKEY_LOCAL_MACHINE, kEffectClass);
        RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    }
};

std::string FileText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Hub8SoundWithRealEngine, PresetAndChartClicksReachTheEffectServer) {
    ScopedSimInstance machine(L"hub8-sound-engine");
    RegisteredEffectServer server;
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    GdiplusSession gdiplus;
    ASSERT_NE(OVELAPI_Init(nullptr), 0);

    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Hub8SoundEngineHost", WS_POPUP | WS_VISIBLE,
                              RECT{0, 0, 520, 1010}, nullptr, 0));
    Model model;
    {
        CViewContents_Sound page(&host, &model);
        ASSERT_TRUE(page.Create(IDD_PAGE_SOUND, &host));
        page.MoveWindow(0, 0, 520, 1010);
        page.ShowWindow(SW_SHOW);
        page.OnActivate(true);
        Pump();
        ASSERT_TRUE(page.PresetControlsExist());
        EXPECT_EQ(model.GetValue("INITIALIZE_SOUNDMENU"), 1);

        // Music (50): the runner's operation 150, read back at the next
        // showing.
        const size_t calls = simnb::GetLines(L"AudioEffect", L"Calls").size();
        ASSERT_TRUE(ClickAt(*page.PresetCheck(1), 8, 8));
        EXPECT_TRUE(WaitFor([&] { Pump(); return model.GetValue("SOUND_PRESET") == 50; }, 60000));
        EXPECT_GT(simnb::GetLines(L"AudioEffect", L"Calls").size(), calls);
        page.OnActivate(true);
        EXPECT_EQ(model.GetValue("SOUND_PRESET"), 50);
        EXPECT_EQ(page.SelectedCheck(), 1);

        // A chart cell: advanced mode at that cell, read back as its preset
        // value at the next showing (cell 0 is preset 1).
        ASSERT_TRUE(ClickAt(*page.PresetCheck(CViewContents_Sound::kAdvancedIndex), 8, 8));
        EXPECT_TRUE(WaitFor([&] { Pump(); return page.AdvancedMode(); }, 60000));
        const size_t before = simnb::GetLines(L"AudioEffect", L"Calls").size();
        ::SendMessageW(page.GetSafeHwnd(), kit8::kButtonClicked, kit8::CArAdvancedSoundWnd::kFirstPresetId, 0);
        EXPECT_GT(simnb::GetLines(L"AudioEffect", L"Calls").size(), before);
        page.OnActivate(true);
        EXPECT_TRUE(page.AdvancedMode());
        EXPECT_EQ(page.SelectedCheck(), CViewContents_Sound::kAdvancedIndex);
        EXPECT_EQ(model.GetValue("SOUND_ADVENCE_INDEX"), 0) << model.GetValue("SOUND_PRESET");
        page.DestroyWindow();
    }
    host.DestroyWindow();
}

TEST(Hub8TouchScreenWithRealEngine, SwitchAndSensitivityThroughTheEngine) {
    ScopedSimInstance machine(L"hub8-touch-engine");
    // The tablet model: its BIOS name is read once by the engine.
    simnb::SetString(L"Bios", L"ModelName", L"KA400");
    RegSetDword(HKEY_CURRENT_USER, kTouchKey, L"TouchGate", 1);
    // The page reads the checksum file beside the main program, where the
    // touch tool writes it.
    const std::wstring folder = SuiteDir() + L"..";
    const std::wstring file = folder + L"\\cfgcrc.txt";
    ::DeleteFileW(file.c_str());
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    struct Cleanup {
        std::wstring file, previous;
        ~Cleanup() {
            ::SetCurrentDirectoryW(previous.c_str());
            ::DeleteFileW(file.c_str());
            RegDeleteValue(HKEY_CURRENT_USER, kTouchKey, L"TouchGate");
        }
    } cleanup{file, previous};
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    GdiplusSession gdiplus;
    ASSERT_NE(OVELAPI_Init(nullptr), 0);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));

    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Hub8TouchEngineHost", WS_POPUP | WS_VISIBLE,
                              RECT{0, 0, 520, 420}, nullptr, 0));
    Model model;
    {
        using Page = CViewContentsChild_IN_TouchScreen;
        Page page(&host, &model);
        ASSERT_TRUE(page.CreateWindowIn(&host));
        page.MoveWindow(0, 0, 520, 420);
        page.ShowWindow(SW_SHOW);
        page.OnActivate(true);
        Pump();
        ASSERT_EQ(model.GetValue("TouchScreenSensitivity_Enable"), 1) << "the tablet model";
        // Wine reports no digitizer: status 2, shown off.
        EXPECT_EQ(model.GetValue("TouchScreenEnable"), 2);
        EXPECT_EQ(page.Switch()->m_nChecked, 0);

        // Switched on and off by the mouse: the user's setting follows (no
        // settings window here, so no log-off question).
        HWND sw = page.Switch()->GetSafeHwnd();
        for (const int state : {1, 0}) {
            SCOPED_TRACE(state);
            const int from = state ? 8 : 42, to = state ? 46 : 4;
            ::SendMessageW(sw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 13));
            ::SendMessageW(sw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 13));
            ::SendMessageW(sw, WM_LBUTTONUP, 0, MAKELPARAM(to, 13));
            EXPECT_TRUE(WaitFor([&] { Pump(); return model.GetValue("TouchScreenEnable") == state; }, 30000));
            EXPECT_EQ(RegGetDword(HKEY_CURRENT_USER, kTouchKey, L"TouchGate"), std::optional<DWORD>(state));
        }

        // Each box loads its configuration on a worker; the checksum the
        // tool leaves is what the next showing checks.
        const struct {
            UINT box;
            const char* checksum;
            int value;
        } cases[] = {{Page::kLessSensitive, Controller_ContentsChild_IN_TouchScreen::kAntiNoiseChecksum, 0},
                     {Page::kMoreSensitive, Controller_ContentsChild_IN_TouchScreen::kSensitiveChecksum, 1}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.box);
            ASSERT_TRUE(ClickAt(page.GetDlgItem(c.box)->GetSafeHwnd(), 8, 8));
            EXPECT_TRUE(WaitFor([&] { Pump(); return FileText(file) == c.checksum; }, 60000)) << FileText(file);
            page.OnActivate(true);
            EXPECT_EQ(model.GetValue("TouchScreenSensitivity"), c.value);
            EXPECT_EQ(page.MoreSensitive()->m_bChecked != 0, c.value == 1);
            EXPECT_EQ(page.LessSensitive()->m_bChecked != 0, c.value == 0);
        }
        page.DestroyWindow();
    }
    host.DestroyWindow();
}
