// The notebook power plan and eco mode pages in this process, bound through
// the public API to the suite's command server and the real engine on the
// simulated notebook: every plan click and combo choice checked in the
// power-scheme store behind the powrprof stand-in, a scheme changed there
// shown at the page's next refresh; the eco readout and option.
#include "pages/ContentsChild_PM_Eco.h"
#include "pages/ContentsChild_PM_PM.h"

#include <cmdtest/real_engine.h>
#include <kit8/kit.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/gdiplus_headers.h>
#include <simnb/state.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace testsupport;
using namespace power_timeouts;

namespace {

constexpr wchar_t kPower[] = L"PowerSchemes";
constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
constexpr wchar_t kHighPerformance[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

std::wstring Active() { return simnb::GetString(kPower, L"Active", L""); }
std::vector<std::wstring> Calls() { return simnb::GetLines(kPower, L"Calls"); }
// The store's changing calls since `from` that start with `prefix`.
std::vector<std::wstring> CallsSince(size_t from, const std::wstring& prefix) {
    std::vector<std::wstring> found;
    const auto all = Calls();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].rfind(prefix, 0) == 0) found.push_back(all[i]);
    return found;
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

}  // namespace

TEST(Hub8PowerPlanWithRealEngine, ClicksAndCombosChangeTheActiveScheme) {
    ScopedSimInstance machine(L"hub8-power-engine");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    GdiplusSession gdiplus;
    ASSERT_NE(OVELAPI_Init(nullptr), 0);

    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Hub8PowerEngineHost", WS_POPUP | WS_VISIBLE,
                              RECT{0, 0, 560, 760}, nullptr, 0));
    Model model;
    model.SetValue("PCTYPE", 1);
    {
        CViewContentsChild_PM_PM page(&host, &model);
        ASSERT_TRUE(page.CreateWindowIn(&host));
        page.MoveWindow(0, 0, 540, 740);
        page.ShowWindow(SW_SHOW);
        page.OnActivate(true);
        Pump();
        EXPECT_EQ(Active(), kBalanced);
        EXPECT_EQ(model.GetValue("POWERPLAN_STATUS"), 5);
        EXPECT_TRUE(page.PlanButton(224)->m_bChecked);

        const struct {
            UINT button;
            const wchar_t* scheme;
            int status;
        } clicks[] = {{220, kHighPerformance, 1}, {221, kPowerSaver, 2}, {221, kPowerSaver, 2}};
        for (const auto& c : clicks) {
            SCOPED_TRACE(c.button);
            const size_t mark = Calls().size();
            ASSERT_TRUE(ClickAt(*page.PlanButton(c.button), 8, 8));
            EXPECT_TRUE(WaitFor([&] { Pump(); return Active() == c.scheme; }, 30000)) << Active();
            EXPECT_EQ(CallsSince(mark, L"PowerSetActiveScheme"),
                      std::vector<std::wstring>{std::wstring(L"PowerSetActiveScheme ") + c.scheme});
            EXPECT_EQ(model.GetValue("POWERPLAN_STATUS"), c.status);
            EXPECT_TRUE(page.PlanButton(c.button)->m_bChecked);
        }

        // Mains display off at 45 minutes: the sleep timeout below it moves
        // along, both written to the active scheme.
        const int sleep = model.GetValue("AC_PUTSLEEP_VALUE");
        size_t mark = Calls().size();
        ::SendMessageW(page.GetSafeHwnd(), kit8::kComboChanged, kAcOff, 9);
        Pump();
        const auto writes = CallsSince(mark, L"PowerWriteACValueIndex");
        EXPECT_EQ(writes.size(), sleep > 0 && sleep < 2700 ? 2u : 1u) << sleep;
        for (const auto& w : writes) EXPECT_EQ(w.substr(w.size() - 5), L" 2700") << w;
        for (const auto& w : writes) EXPECT_NE(w.find(kPowerSaver), std::wstring::npos) << w;
        EXPECT_EQ(model.GetValue("AC_TURNOFF_VALUE"), 2700);
        EXPECT_EQ(page.Combo(kAcOff)->m_nSelectedRow, 9);

        // Changed outside the window: shown at the next refresh.
        simnb::SetString(kPower, L"Active", kHighPerformance);
        ::SendMessageW(page.GetSafeHwnd(), WM_TIMER, CViewContentsChild_PM_PlanBase::kRefreshTimer, 0);
        EXPECT_EQ(model.GetValue("POWERPLAN_STATUS"), 1);
        EXPECT_TRUE(page.PlanButton(220)->m_bChecked);
        EXPECT_FALSE(page.PlanButton(221)->m_bChecked);

        // Default: the Windows schemes restored and read back.
        mark = Calls().size();
        ASSERT_TRUE(ClickAt(*page.GetDlgItem(CViewContentsChild_PM_PlanBase::kDefault), 20, 13));
        EXPECT_TRUE(WaitFor([&] { Pump(); return !CallsSince(mark, L"PowerRestoreDefaultPowerSchemes").empty(); },
                            30000));
        Pump();
        EXPECT_EQ(model.GetValue("POWERPLAN_STATUS"), Active() == kBalanced ? 5 : Active() == kHighPerformance ? 1 : 2)
            << Active();
        page.OnActivate(false);
        page.DestroyWindow();
    }
    host.DestroyWindow();
}

// The eco mode page on the same engine: the readout from the engine's
// figures, and the wireless option and Default stored where the engine's
// eco commands read it.
TEST(Hub8EcoWithRealEngine, ReadoutAndOptionThroughTheEngine) {
    ScopedSimInstance machine(L"hub8-eco-engine");
    const std::wstring key = Controller_ContentsChild_PM_Eco::kOptionKey;
    const std::wstring value = Controller_ContentsChild_PM_Eco::kOptionValue;
    RegSetDword(HKEY_LOCAL_MACHINE, key, value, 0, 0);
    struct Cleanup {
        std::wstring key, value;
        ~Cleanup() { RegDeleteValue(HKEY_LOCAL_MACHINE, key, value, 0); }
    } cleanup{key, value};
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    GdiplusSession gdiplus;
    ASSERT_NE(OVELAPI_Init(nullptr), 0);

    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Hub8EcoEngineHost", WS_POPUP | WS_VISIBLE,
                              RECT{0, 0, 560, 760}, nullptr, 0));
    Model model;
    {
        CViewContentsChild_PM_Eco page(&host, &model);
        ASSERT_TRUE(page.CreateWindowIn(&host));
        page.MoveWindow(0, 0, 540, 740);
        page.ShowWindow(SW_SHOW);
        page.OnActivate(true);
        Pump();
        EXPECT_EQ(model.GetValue("ECO_UISHOWHISTORY"), 1);
        EXPECT_EQ(model.GetValue("INITIALIZE_ECOMENU"), 1);
        CString expected;
        expected.Format(L"%d.%03dW   |   ", model.GetValue("ECO_MODE_CURRENTPOWER_INT"),
                        model.GetValue("ECO_MODE_CURRENTPOWER_DEMICAL"));
        EXPECT_EQ(page.ReadoutText(1), expected);
        expected.Format(L"%d.%03dg", model.GetValue("ECO_MODE_CO2TOTAL_INT"),
                        model.GetValue("ECO_MODE_CO2TOTAL_DEMICAL"));
        EXPECT_EQ(page.ReadoutText(3), expected);
        EXPECT_EQ(model.GetValue("ECOWifiStatus"), 0);

        // The option toggled by the page: stored for the administrator this
        // prefix runs as, and the model follows.
        ::SendMessageW(page.GetSafeHwnd(), kit8::kButtonClicked, CViewContentsChild_PM_Eco::kWifiOption, 0);
        EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, key, value, 0), std::optional<DWORD>(1));
        EXPECT_EQ(model.GetValue("ECOWifiStatus"), 1);
        ::SendMessageW(page.GetSafeHwnd(), kit8::kButtonClicked, CViewContentsChild_PM_Eco::kWifiOption, 0);
        EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, key, value, 0), std::optional<DWORD>(0));

        // Default: eco mode off through the engine's initialisation, the
        // option back on.
        ::SendMessageW(page.GetSafeHwnd(), kit8::kButtonClicked, CViewContentsChild_PM_Eco::kDefault, 0);
        EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, key, value, 0), std::optional<DWORD>(1));
        EXPECT_EQ(model.GetValue("ECOModeStatus"), 0);
        page.OnActivate(false);
        page.DestroyWindow();
    }
    host.DestroyWindow();
}
