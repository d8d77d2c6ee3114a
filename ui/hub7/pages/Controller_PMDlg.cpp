/*
 * Runs the power page on a cycle of read, store and redraw: ReadPageState copies the engine's
 * plan, eco and timeout states into model keys, and RefreshView draws from those keys. User
 * changes push commands, after which the timeouts are read again, since one change can move
 * others. While the page is shown a timer samples the power figures and looks for changes made
 * elsewhere; hiding or destroying the page stops it. Initialise has to finish first, as shown
 * messages are ignored until PM_INITIALIZE is 1.
 */
#include "Controller_PMDlg.h"

#include "View_PMDlg.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>
#include <widgets/switches.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

using ovelapi::Push;

constexpr int kNotSupported = 2;
constexpr int kEcoPlan = 4;

// The engine hands a reading as its integer part and its thousandths.
std::string ThousandthsText(int whole, int thousandths) {
    // The thousandths are padded to three digits: 12 and 5 give 12.005, not 12.5. Two numbers of
    // at most 11 characters, the point and the terminator take 24 of the 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", whole, thousandths);
    return text;
}

// The six timeouts of GetInformation's results 4 to 9 and their keys.
struct TimeoutKey {
    int result;
    const char* key;
};
constexpr TimeoutKey kTimeoutKeys[] = {{4, "AC_TURNOFF_VALUE"}, {5, "AC_PUTSLEEP_VALUE"}, {6, "AC_DIMGET_VALUE"},
                                       {7, "DC_TURNOFF_VALUE"}, {8, "DC_PUTSLEEP_VALUE"}, {9, "DC_DIMGET_VALUE"}};

// What a combo sets and what it moves along with it when the new value is
// not never: dimming <= display off <= sleep on each power source.
enum FollowRule { kWhenAbove, kWhenBelow };
struct FollowUp {
    const wchar_t* command;
    const char* key;
    FollowRule rule;  // kWhenAbove: key > s; kWhenBelow: 0 < key < s
};
struct ComboRule {
    UINT id;
    const wchar_t* command;
    FollowUp first, second;
};
// The tests follow from the order of the timeouts. Sleep is the longest, so the other two move
// when above it; dimming is the shortest, so the other two move when below it; display off lies
// between and has one of each.
constexpr ComboRule kComboRules[] = {
    {View_PMDlg::kAcDisplayOffCombo, L"CmdPowerAndDisplay::OnACTurnOff",
     {L"CmdPowerAndDisplay::OnACDimGet", "AC_DIMGET_VALUE", kWhenAbove},
     {L"CmdPowerAndDisplay::OnACPutSleep", "AC_PUTSLEEP_VALUE", kWhenBelow}},
    {View_PMDlg::kAcSleepCombo, L"CmdPowerAndDisplay::OnACPutSleep",
     {L"CmdPowerAndDisplay::OnACDimGet", "AC_DIMGET_VALUE", kWhenAbove},
     {L"CmdPowerAndDisplay::OnACTurnOff", "AC_TURNOFF_VALUE", kWhenAbove}},
    {View_PMDlg::kAcDimCombo, L"CmdPowerAndDisplay::OnACDimGet",
     {L"CmdPowerAndDisplay::OnACTurnOff", "AC_TURNOFF_VALUE", kWhenBelow},
     {L"CmdPowerAndDisplay::OnACPutSleep", "AC_PUTSLEEP_VALUE", kWhenBelow}},
    {View_PMDlg::kDcDisplayOffCombo, L"CmdPowerAndDisplay::OnDCTurnOff",
     {L"CmdPowerAndDisplay::OnDCDimGet", "DC_DIMGET_VALUE", kWhenAbove},
     {L"CmdPowerAndDisplay::OnDCPutSleep", "DC_PUTSLEEP_VALUE", kWhenBelow}},
    {View_PMDlg::kDcSleepCombo, L"CmdPowerAndDisplay::OnDCPutSleep",
     {L"CmdPowerAndDisplay::OnDCDimGet", "DC_DIMGET_VALUE", kWhenAbove},
     {L"CmdPowerAndDisplay::OnDCTurnOff", "DC_TURNOFF_VALUE", kWhenAbove}},
    {View_PMDlg::kDcDimCombo, L"CmdPowerAndDisplay::OnDCDimGet",
     {L"CmdPowerAndDisplay::OnDCTurnOff", "DC_TURNOFF_VALUE", kWhenBelow},
     {L"CmdPowerAndDisplay::OnDCPutSleep", "DC_PUTSLEEP_VALUE", kWhenBelow}},
};

}  // namespace

Controller_PMDlg::Controller_PMDlg(View_PMDlg* view) : Controller(view), m_pPage(view) {
    Set("PM_INITIALIZE", 0);
    Set("POWERPLAN_KORVANEOPTIMALMODE", 0);
    Set("POWERPLAN_BALANCE", 0);
    Set("BRIGHTNESS_MODE_ENABLE", 0);
}

Controller_PMDlg::~Controller_PMDlg() {
    StopTimer();
    if (Model* model = GetModel()) model->Clear();
}

// Rows 0 to 2 give 60 to 180 seconds in steps of a minute, 3 to 8 give 300 to 1800 in steps of
// five minutes, 9 gives 2700, and 10 to 14 give 3600 to 18000 in steps of an hour. Row 4, for
// example, is (4 - 2) * 300 = 600. Any other row gives 0, which stands for never.
int Controller_PMDlg::SecondsOfRow(int row) noexcept {
    if (row >= 0 && row <= 2) return (row + 1) * 60;
    if (row >= 3 && row <= 8) return (row - 2) * 300;
    if (row == 9) return 2700;
    if (row >= 10 && row <= 14) return (row - 9) * 3600;
    return 0;
}

int Controller_PMDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_PMDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

bool Controller_PMDlg::BatteryMachine() const {
    const int type = Key("PCTYPE");
    return type == 1 || type == 4;
}

LRESULT Controller_PMDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case WM_INITDIALOG: Initialise(); break;
        case PageViewFrame::kShown:
            if (Key("PM_INITIALIZE") != 1) break;
            if (wParam == 1) {
                Shown();
            } else {
                ChangeEcoModeTimer(0);
                StopTimer();
            }
            break;
        case PageViewFrame::kButtonClick:
            switch (wParam) {
                case View_PMDlg::kHighPerformanceButton:
                    Push(L"CmdPowerPlan::OnHighPerfomance");
                    SelectPlan(View_PMDlg::kHighPerformanceButton);
                    break;
                case View_PMDlg::kPowerSaverButton:
                    Push(L"CmdPowerPlan::OnPowerSave");
                    SelectPlan(View_PMDlg::kPowerSaverButton);
                    break;
                case View_PMDlg::kThirdPlanButton:
                    // One button stands for either of two plans. ReadPowerPlan asks about one of
                    // them, depending on the machine, and sets the other key to 0, so at most one
                    // of these tests holds.
                    if (Key("POWERPLAN_KORVANEOPTIMALMODE") == 1)
                        Push(L"CmdPowerPlan::OnKorvaneOptimalMode");
                    else if (Key("POWERPLAN_BALANCE") == 1)
                        Push(L"CmdPowerPlan::OnBalanced");
                    SelectPlan(View_PMDlg::kThirdPlanButton);
                    break;
                case View_PMDlg::kDefaultButton: RestoreDefaults(); break;
                case View_PMDlg::kHelpButton:
                    ShowHelp(View_PMDlg::kPageId);
                    break;
                default: break;
            }
            break;
        case PageViewFrame::kSwitchChange:
            if (wParam == View_PMDlg::kEcoSwitch) SetEcoMode(static_cast<int>(lParam));
            break;
        case PageViewFrame::kComboChange: ApplyTimeout(static_cast<UINT>(wParam), static_cast<int>(lParam)); break;
        case WM_DESTROY: StopTimer(); break;
        default: break;
    }
    return 0;
}

// The state is read before the sections are chosen, as an ECO_MODE_ENABLE of 2 drops the eco
// section. With all three sections a battery machine gets 305 + 340 + 271 = 916 plus three gaps,
// and PCTYPE 3 gets 285 + 210 + 271 = 766 plus three. PCTYPE 2 has no eco section and gets 285 +
// 271 = 556 plus two.
void Controller_PMDlg::Initialise() {
    Set("PM_POWERPLAN", 1);
    Set("PM_ECOMODE", 1);
    Set("PM_POWERANDDISPLAY", 1);
    ReadPageState();
    const int type = Key("PCTYPE");
    const bool battery = BatteryMachine();
    m_pPage->m_Sections.clear();
    if (Key("PM_POWERPLAN") != 0) m_pPage->AddSection(View_PMDlg::kPlanSection, battery ? 305 : 285);
    if (Key("PM_ECOMODE") != 0 && Key("ECO_MODE_ENABLE") != kNotSupported && (battery || type == 3))
        m_pPage->AddSection(View_PMDlg::kEcoSection, battery ? 340 : 210);
    if (Key("PM_POWERANDDISPLAY") != 0) m_pPage->AddSection(View_PMDlg::kTimeoutSection, 271);
    int height = CViewContents_BaseDlg::kFirstSectionY;
    for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    m_pPage->m_nVContentsSize = height;
    m_pPage->CreateSections();
    if (Key("PM_ECOMODE") != 0) m_pPage->CreateGraphSurface();
    m_pPage->UpdateLayout();
    Set("PM_INITIALIZE", 1);
}

void Controller_PMDlg::Shown() {
    ChangeEcoModeTimer(1);
    StartTimer(kPollPeriod);
    ReadPageState();
    RefreshView();
}

void Controller_PMDlg::ReadPageState() {
    if (Key("PM_POWERPLAN") != 0) ReadPowerPlan();
    if (Key("PM_ECOMODE") != 0) ReadEcoMode();
    if (Key("PM_POWERANDDISPLAY") != 0) ReadPowerAndDisplay();
}

void Controller_PMDlg::RefreshView() {
    if (Key("PM_POWERPLAN") != 0) m_pPage->SetPlanSelection(Key("POWERPLAN_STATUS"));
    if (Key("PM_ECOMODE") != 0) RefreshEcoSwitch();
    if (Key("PM_POWERANDDISPLAY") != 0) m_pPage->RefreshTimeouts();
}

void Controller_PMDlg::ReadPowerPlan() {
    const int status = Push(L"CmdPowerPlan::GetPowerPlanStatus").Result(0, 0);
    int optimal = 0;
    int balanced = 0;
    if (BatteryMachine())
        optimal = Push(L"CmdPowerPlan::GetKorvaneOptimalMode").Result(0, 0);
    else
        balanced = Push(L"CmdPowerPlan::GeBalancedStatus").Result(0, 0);
    Set("POWERPLAN_STATUS", status);
    Set("POWERPLAN_KORVANEOPTIMALMODE", optimal);
    Set("POWERPLAN_BALANCE", balanced);
}

void Controller_PMDlg::SelectPlan(UINT buttonId) {
    // A plan button's id has to be 120000 plus the plan's status number, so an id of 120001 would
    // store 1. A plan can bring its own timeouts, which is why they are read again below.
    Set("POWERPLAN_STATUS", static_cast<int>(buttonId) - 120000);
    m_pPage->SetPlanSelection(Key("POWERPLAN_STATUS"));
    ReadPowerAndDisplay();
    m_pPage->RefreshTimeouts();
}

void Controller_PMDlg::ReadEcoMode() {
    Set("SOLAR_ENABLE", 0);
    Set("ECO_MODE_ENABLE", Push(L"CmdPowerPlan::GetECOModeStatus").Result(0, kNotSupported));
    Set("ECO_MODE_MAXPOWER", Push(L"CmdPowerAndDisplay::GetMaxPower").Result(0, 0));
    if (Key("ECO_MODE_ENABLE") != kNotSupported) ReadEcoData();
}

void Controller_PMDlg::ReadEcoData() {
    Model* model = GetModel();
    if (!model) return;
    const ovelapi::NamedCommand data = Push(L"CmdEcoMode::GetECOModeData");
    // Without the command the readout shows zero.
    model->SetString("ECO_MODE_CURRENTPOWER", ThousandthsText(data.Result(0, 0), data.Result(1, 0)).c_str());
    model->SetString("ECO_MODE_CO2TOTAL", ThousandthsText(data.Result(2, 0), data.Result(3, 0)).c_str());
    Set("ECO_MODE_ACONLINE", data.Result(4, 0));
}

void Controller_PMDlg::RefreshEcoSwitch() {
    if (Key("ECO_MODE_ENABLE") == kNotSupported || Key("PCTYPE") == 3) return;
    CSlideButton* eco = m_pPage->EcoSwitch();
    if (!eco || !eco->m_hWnd) return;
    eco->SetCheck(Key("ECO_MODE_ENABLE"));
    // With Shiftora installed its mode has the last word: mode 0 checks the switch and any other
    // mode clears it, whatever the engine reported.
    if (IsShiftoraInstalled()) eco->SetCheck(ReadShiftoraCurrentMode() == 0 ? 1 : 0);
}

// The keys written here hold only until ReadPageState replaces them with the engine's answers, so
// a change that did not take effect shows the old state again.
void Controller_PMDlg::SetEcoMode(int state) {
    if (Key("ECO_MODE_ENABLE") == kNotSupported) return;
    Set("ECO_MODE_ENABLE", state);
    if (state != 0) {
        Push(L"CmdPowerPlan::OnEcoMode");
        Set("POWERPLAN_STATUS", kEcoPlan);
    } else {
        Push(L"CmdPowerPlan::OnEcoModeRestore");
    }
    ReadPageState();
    RefreshView();
}

// Pushes the new timeout, then moves the other two on that power source where their order would
// break. A value of 0, never, moves nothing else. The keys are read again at the end because up to
// three timeouts may have changed.
void Controller_PMDlg::ApplyTimeout(UINT comboId, int row) {
    const int seconds = SecondsOfRow(row);
    for (const ComboRule& rule : kComboRules) {
        if (rule.id != comboId) continue;
        // The follow-ups are judged on the values of the last reading.
        const int before[2] = {Key(rule.first.key), Key(rule.second.key)};
        Push(rule.command, {seconds});
        if (seconds <= 0) break;
        const FollowUp* followUps[2] = {&rule.first, &rule.second};
        for (int i = 0; i < 2; ++i) {
            const int value = before[i];
            // Say display off is set to 300 with dimming at 600 and sleep at 180: dimming is above
            // 300 and sleep is below it, so both move to 300. A sleep of 0 means never and has to
            // stay, hence the test for value above 0.
            const bool moves = followUps[i]->rule == kWhenAbove ? value > seconds : value > 0 && value < seconds;
            if (moves) Push(followUps[i]->command, {seconds});
        }
        break;
    }
    ReadPowerAndDisplay();
    m_pPage->RefreshTimeouts();
}

void Controller_PMDlg::RestoreDefaults() {
    if (ShowMessagePopup(LoadLanguageString(L"S_COMMON_DEFAULT_DESC")) != 1) return;
    StartWaitPopup(kWaitPeriod, false);
    // Eco mode is left first, so that its restore command goes out ahead of the default settings.
    // A state of 2 enters the block too, but SetEcoMode returns at once for it.
    if (Key("ECO_MODE_ENABLE") != 0 && Key("PCTYPE") != 3) {
        SetEcoMode(0);
        RefreshEcoSwitch();
    }
    Push(L"CmdPowerPlan::OnDefaultSetting");
    ReadPageState();
    RefreshView();
}

// Where eco mode is supported each tick adds a power sample. The plan and the timeouts are stored
// and redrawn only when the engine's values differ from the keys.
void Controller_PMDlg::OnTimer() {
    if (Key("ECO_MODE_ENABLE") != kNotSupported) {
        ReadEcoData();
        m_pPage->AddPowerSample();
    }
    const int status = Push(L"CmdPowerPlan::GetPowerPlanStatus").Result(0, 0);
    if (status != Key("POWERPLAN_STATUS")) {
        ReadPowerPlan();
        m_pPage->SetPlanSelection(Key("POWERPLAN_STATUS"));
    }
    if (TimeoutsChanged()) {
        ReadPowerAndDisplay();
        m_pPage->RefreshTimeouts();
    }
}

bool Controller_PMDlg::TimeoutsChanged() {
    const ovelapi::NamedCommand info = Push(L"CmdPowerAndDisplay::GetInformation");
    // The fallback 0 has to match the one in ReadPowerAndDisplay. With a different value, a
    // command without results would count as a change on every tick.
    const auto differs = [&](int result, const char* key) { return info.Result(result, 0) != Key(key); };
    if (BatteryMachine()) {
        for (const TimeoutKey& t : kTimeoutKeys)
            if (differs(t.result, t.key)) return true;
        return differs(3, "BATTERY_STATUS") || differs(2, "AC_STATUS");
    }
    if (differs(4, "AC_TURNOFF_VALUE") || differs(5, "AC_PUTSLEEP_VALUE")) return true;
    // Dimming is compared under the same condition under which ReadPowerAndDisplay stores it for
    // these machines. Compared without it, a differing key would never catch up and every tick
    // would report a change.
    return Key("BRIGHTNESS_MODE_ENABLE") == 1 && differs(6, "AC_DIMGET_VALUE");
}

void Controller_PMDlg::ReadPowerAndDisplay() {
    const ovelapi::NamedCommand info = Push(L"CmdPowerAndDisplay::GetInformation");
    Set("BRIGHTNESS_MODE_ENABLE", info.Result(0, kNotSupported));
    Set("AC_TURNOFF_VALUE", info.Result(4, 0));
    Set("AC_PUTSLEEP_VALUE", info.Result(5, 0));
    if (BatteryMachine()) {
        for (const TimeoutKey& t : kTimeoutKeys) Set(t.key, info.Result(t.result, 0));
        Set("AC_STATUS", info.Result(2, 0));
        Set("DISPLAY_BRIGHTNESS", info.Result(1, 0));
        Set("BATTERY_STATUS", info.Result(3, 0));
    } else if (Key("BRIGHTNESS_MODE_ENABLE") == 1) {
        Set("AC_DIMGET_VALUE", info.Result(6, 0));
    }
}

// Swaps between two eco commands: showing the page stops the one minute one and starts the five
// second one, and hiding it does the reverse. Parameter 1 starts and 0 stops, as the trace texts
// say; Got only decides whether a trace is written.
void Controller_PMDlg::ChangeEcoModeTimer(int show) {
    ::OutputDebugStringW(L"ChangeEcoModeTimer");
    if (show != 0) {
        if (Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {0}).Got()) ::OutputDebugStringW(L"ChangeEcoModeTimer 1STOP");
        if (Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1}).Got()) ::OutputDebugStringW(L"ChangeEcoModeTimer 5START");
        Set("ECO_UISHOWHISTORY", 1);
        return;
    }
    // Until the page has been shown once there is nothing to swap back.
    if (Key("ECO_UISHOWHISTORY") == 0) return;
    if (Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {0}).Got()) ::OutputDebugStringW(L"ChangeEcoModeTimer 5STOP");
    if (Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1}).Got()) ::OutputDebugStringW(L"ChangeEcoModeTimer 1START");
}
