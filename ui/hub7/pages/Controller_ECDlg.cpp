/*
 * Runs the cache page from three commands' worth of state held in the page model: the status, the
 * total size and the used size. WM_INITDIALOG sets the EC_ section keys, reads the state and lays
 * down the sections; each showing reads again and updates the switch and the usage display.
 * Clearing is spread over time: Clear sends the command and starts a delayed refresh, and
 * RefreshAfterClear later reads and shows the new sizes.
 */
#include "Controller_ECDlg.h"

#include "View_ECDlg.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>

namespace {

using ovelapi::Push;

// Neither 0 nor 1, so a status query without an answer leaves the switch as it stands when the
// page is shown.
constexpr int kNotSupported = 2;
// In milliseconds. It outlasts the page's 4-second delay, so the sizes are due to be read again
// before the popup closes.
constexpr int kWaitPeriod = 5000;

// The section heights: the usage section is taller for Ukrainian.
int UsageHeight() { return ::GetUserDefaultUILanguage() == 0x0422 ? 178 : 161; }

}  // namespace

Controller_ECDlg::Controller_ECDlg(View_ECDlg* view) : Controller(view), m_pPage(view) {
    Set("EC_INITIALIZE", 0);
    Set("EXPRESSCACHE_INIT", 0);
}

int Controller_ECDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_ECDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

LRESULT Controller_ECDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case WM_INITDIALOG: {
            Set("EC_ECSETTING", 1);
            Set("EC_ECCLEAR", 1);
            Set("EC_ECUSE", 1);
            // Has to follow the three keys above, because Read skips the status or the sizes when
            // their section key is 0.
            Read();
            m_pPage->m_Sections.clear();
            if (Key("EC_ECSETTING") != 0) m_pPage->AddSection(View_ECDlg::kSwitchSection, 164);
            if (Key("EC_ECCLEAR") != 0) m_pPage->AddSection(View_ECDlg::kClearSection, 128);
            if (Key("EC_ECUSE") != 0) m_pPage->AddSection(View_ECDlg::kUsageSection, UsageHeight());
            int height = CViewContents_BaseDlg::kFirstSectionY;
            for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
            // With all three sections the heights give 164 + 128 + 161 = 453, or 470 for
            // Ukrainian, plus kFirstSectionY and three gaps.
            m_pPage->m_nVContentsSize = height;
            m_pPage->CreateSections();
            Set("EC_INITIALIZE", 1);
            break;
        }
        case PageViewFrame::kShown: {
            if (wParam != 1) break;
            Read();
            const int state = Key("EXPRESSCACHE_ENABLE");
            if (Key("EC_ECSETTING") != 0 && m_pPage->CacheSwitch() && (state == 0 || state == 1))
                m_pPage->CacheSwitch()->SetCheck(state);
            if (Key("EC_ECUSE") != 0)
                m_pPage->ShowUsage(Key("EXPRESSCACHE_TOTALSIZE"), Key("EXPRESSCACHE_USESIZE"));
            break;
        }
        case PageViewFrame::kSwitchChange:
            if (wParam != View_ECDlg::kCacheSwitch) break;
            Push(lParam ? L"CmdExpressCache::OnEnable" : L"CmdExpressCache::OnDisable");
            // Stored without looking at the command's answer; the next showing reads GetStatus and
            // replaces it.
            Set("EXPRESSCACHE_ENABLE", static_cast<int>(lParam));
            break;
        case PageViewFrame::kButtonClick:
            if (wParam == View_ECDlg::kClearButton) Clear();
            if (wParam == View_ECDlg::kHelpButton) {
                ShowHelp(View_ECDlg::kPageId);
            }
            break;
        default: break;
    }
    return 0;
}

void Controller_ECDlg::Read() {
    if (Key("EC_ECSETTING") != 0)
        Set("EXPRESSCACHE_ENABLE", Push(L"CmdExpressCache::GetStatus").Result(0, kNotSupported));
    if (Key("EC_ECUSE") != 0) ReadSizes();
}

void Controller_ECDlg::ReadSizes() {
    // Both sizes are taken from one answer, total at index 0 and used at index 1, so they belong
    // to the same moment. Without an answer both become 0.
    const ovelapi::NamedCommand info = Push(L"CmdExpressCache::GetCacheInfo");
    Set("EXPRESSCACHE_TOTALSIZE", info.Result(0, 0));
    Set("EXPRESSCACHE_USESIZE", info.Result(1, 0));
}

void Controller_ECDlg::Clear() {
    // Any result other than 1 leaves the cache untouched and starts neither the popup nor the
    // timer.
    if (ShowMessagePopup(LoadLanguageString(L"S_EC_CLEAR_RUN_DESC")) != 1) return;
    Push(L"CmdExpressCache::OnClear");
    // The main dialog's timer 1 closes the wait popup after 5 seconds; the
    // page's own one-shot timer reads the sizes again after 4.
    StartWaitPopup(kWaitPeriod, false);
    m_pPage->StartDelayedRefresh();
}

void Controller_ECDlg::RefreshAfterClear() {
    Set("EXPRESSCACHE_INIT", 1);
    // Must come before ShowUsage, which is fed from the model keys and would otherwise show the
    // sizes from before the clearing.
    ReadSizes();
    m_pPage->ShowUsage(Key("EXPRESSCACHE_TOTALSIZE"), Key("EXPRESSCACHE_USESIZE"));
}
