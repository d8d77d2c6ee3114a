/*
 * Shows the eco switch, a wireless option tied to it, and a readout of power and CO2 figures. The
 * controller collects the values from commands and the registry into the model, and the page takes
 * them from there, either directly after activation or in OnModelUpdate after a pulse. While the
 * page is shown, a window timer makes the controller reload the figures every five seconds. The
 * page keeps its own copy of the figures for drawing, so ReadValues has to run before a redraw.
 * The switch and the option box are positioned during drawing, below the measured description.
 */
#include "pages/ContentsChild_PM_Eco.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelui/stretch.h>

#include <cwchar>

namespace {

using namespace feature_header;

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
// These three carry 0xFF in the top byte and go to the text drawing, whereas RGB() leaves that
// byte 0 for the colour given to the option box.
constexpr COLORREF kOptionTitleColour = 0xFF222222, kGreyColour = 0xFF666666, kValueColour = 0xFF000000;
// CreateSection passes these to SetImages by position, so their order here decides which picture
// belongs to which button state.
constexpr UINT kOptionImages[8] = {8376, 8372, 8379, 8375, 8378, 8374, 8377, 8373};
constexpr int kOptionSize = 19;
constexpr int kWaitPopupMs = 7000;

bool RightToLeft() { return kit8::RightToLeftLayout() != 0; }

}  // namespace

const FeaturePageLook CViewContentsChild_PM_Eco::kLook = {
    IDD_CHILD_PM_ECO, 15,    IDP_ICON_ECO, kSection, 500, kSwitch, kHelp, kDefault, L"S_PWR_ECO", L"S_PWR_ECO_DESC",
    false,            "ECOModeStatus", "PM_ECO_UPDATE", "ECO_INIT", true};

CViewContentsChild_PM_Eco::CViewContentsChild_PM_Eco(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel),
      m_pBoxLeft(kit8::LoadPngResource(IDP_ECO_BOX_LEFT)),
      m_pBoxMiddle(kit8::LoadPngResource(IDP_ECO_BOX_MIDDLE)),
      m_pBoxRight(kit8::LoadPngResource(IDP_ECO_BOX_RIGHT)) {
    Initialize();
}

CViewContentsChild_PM_Eco::~CViewContentsChild_PM_Eco() {
    // The option's window is destroyed while its control object is still whole, since members are
    // freed after this body.
    if (m_pWifiOption && m_pWifiOption->GetSafeHwnd()) m_pWifiOption->DestroyWindow();
}

Controller* CViewContentsChild_PM_Eco::CreateController() { return new Controller_ContentsChild_PM_Eco(this); }

CString CViewContentsChild_PM_Eco::TitleKey() const {
    // Starting from 0 means that the eco title is used unless the model delivers exactly 1.
    int shiftora = 0;
    GetModel()->getValue("HASSHIFTORA", shiftora);
    return shiftora == 1 ? L"S_PWR_GREEN" : L"S_PWR_ECO";
}

CString CViewContentsChild_PM_Eco::FormatPower(float watts) {
    CString text;
    // The separator belongs to the string, so it is measured and drawn together with the value:
    // 12.5 gives "12.500W" followed by the bar and its spaces.
    text.Format(L"%4.3fW   |   ", static_cast<double>(watts));
    return text;
}

CString CViewContentsChild_PM_Eco::FormatCo2(float grams) {
    CString text;
    text.Format(L"%2.3fg", static_cast<double>(grams));
    return text;
}

void CViewContentsChild_PM_Eco::CreateSection(PageSection section) {
    if (section.id != kSection) return;
    const int y = section.y;
    m_pSwitch = std::make_unique<kit8::CEvoSlideButton>();
    // Both controls get provisional places here. PlaceEcoControls moves them when the first
    // drawing knows where the description ends.
    m_pSwitch->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{72, y + 97, 124, y + 123}, this, kSwitch);
    m_pWifiOption = std::make_unique<kit8::CEvoCheckButton>();
    m_pWifiOption->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{41, y + 151, 60, y + 170}, this, kWifiOption);
    m_pWifiOption->SetImages(kOptionImages[0], kOptionImages[1], kOptionImages[2], kOptionImages[3],
                             kOptionImages[4], kOptionImages[5], kOptionImages[6], kOptionImages[7]);
    m_pWifiOption->m_crNormal = m_pWifiOption->m_crPressed = m_pWifiOption->m_crHover =
        m_pWifiOption->m_crDisabled = m_pWifiOption->m_crSelected = kWhite;
    // The box starts checked and keeps that until ShowOption applies the stored setting.
    m_pWifiOption->m_bChecked = TRUE;
    CreateHeaderButtons(section);
}

// Takes the bottom of the description in page coordinates: with d 100 the switch goes to 130 and
// the option box to 184. DrawSection calls this on every drawing, so an unchanged d returns at
// once, as repeated moves with repaint could cause further drawing.
void CViewContentsChild_PM_Eco::PlaceEcoControls(int d) {
    if (d == m_nLastDescriptionBottom) return;
    m_nLastDescriptionBottom = d;
    if (m_pSwitch && m_pSwitch->GetSafeHwnd()) m_pSwitch->MoveWindow(kSwitchX, d + 30, 50, 26, TRUE);
    if (Key("WIFISTATUS") != 2 && m_pWifiOption && m_pWifiOption->GetSafeHwnd())
        m_pWifiOption->MoveWindow(40, d + 84, kOptionSize, kOptionSize, TRUE);
}

void CViewContentsChild_PM_Eco::ReadValues() {
    // The second key counts thousandths, not decimal digits as written: 12 and 345 give 12.345,
    // while 12 and 5 give 12.005.
    m_fPower = static_cast<float>(Key("ECO_MODE_CURRENTPOWER_INT")) +
               static_cast<float>(Key("ECO_MODE_CURRENTPOWER_DEMICAL")) / 1000.0f;
    m_fCo2 = static_cast<float>(Key("ECO_MODE_CO2TOTAL_INT")) +
             static_cast<float>(Key("ECO_MODE_CO2TOTAL_DEMICAL")) / 1000.0f;
}

void CViewContentsChild_PM_Eco::ShowOption(int value) {
    // A value of 2 leaves the box as it was. Any other nonzero value checks it.
    if (value == 2 || !m_pWifiOption || !m_pWifiOption->GetSafeHwnd()) return;
    m_pWifiOption->m_bChecked = value != 0 ? TRUE : FALSE;
    // The check state is written straight into the field, so the repaint has to be requested
    // separately.
    m_pWifiOption->Invalidate(FALSE);
}

void CViewContentsChild_PM_Eco::Rerender() {
    RECT client;
    GetClientRect(&client);
    // Sending the current size as a size message makes the page run its size handling again
    // although nothing was resized. The call returns only when that is done.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

void CViewContentsChild_PM_Eco::OnActivate(bool shown) {
    // The controller must run first, because everything below reads the keys that it fills on
    // showing.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (!shown) return;
    const int s = Key("ECOModeStatus");
    if (s != 2 && m_pSwitch) m_pSwitch->SetCheck(s);
    if (m_pWifiOption) {
        // With WIFISTATUS at 2 the option does not apply: its box is hidden here, and DrawSection
        // leaves out its texts.
        if (Key("WIFISTATUS") == 2) m_pWifiOption->ShowWindow(SW_HIDE);
        else ShowOption(Key("ECOWifiStatus"));
    }
    // A CURRENTMODE of 2 locks both controls. Otherwise the switch is usable, and the option only
    // while the eco status is 0: a status of 1 greys it out.
    if (Key("CURRENTMODE") == 2) {
        if (m_pWifiOption) m_pWifiOption->EnableWindow(FALSE);
        if (m_pSwitch) m_pSwitch->EnableWindow(FALSE);
    } else {
        if (m_pWifiOption) m_pWifiOption->EnableWindow(s == 0);
        if (m_pSwitch) m_pSwitch->EnableWindow(TRUE);
    }
    // DrawSection prints the copied figures and not the model's, so the copy is refreshed before
    // the redraw.
    ReadValues();
    Rerender();
}

void CViewContentsChild_PM_Eco::OnModelUpdate(Subject*) {
    // The two flags are independent, and both blocks can run in one call.
    if (Key("PM_ECO_UPDATE") != 0) {
        const int s = Key("ECOModeStatus");
        if (s != 2 && m_pSwitch) m_pSwitch->SetCheck(s);
        if (m_pWifiOption) m_pWifiOption->EnableWindow(s == 0);
        ShowOption(Key("ECOWifiStatus"));
        ReadValues();
        Rerender();
    }
    // This comes after the update block so that disabling wins over the EnableWindow call there.
    // It takes in the default button too.
    if (Key("PM_ECO_Disable") != 0) {
        if (m_pWifiOption) m_pWifiOption->EnableWindow(FALSE);
        if (m_pSwitch) m_pSwitch->EnableWindow(FALSE);
        if (m_pDefault) m_pDefault->EnableWindow(FALSE);
    }
}

void CViewContentsChild_PM_Eco::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != kSection) return;
    const int W = pageWidth;
    const bool rtl = RightToLeft();
    const float bottom = DrawHeaderTop(dc, height, y, pageWidth);
    DrawOnOffLabels(dc, height, y + bottom + kLabelGap, pageWidth);
    // DrawHeaderTop returns its bottom relative to the section, so y is added to get the page
    // position that the switch, the option and the readout are measured from.
    const int d = y + static_cast<int>(bottom);
    PlaceEcoControls(d);
    const float boxWidth = static_cast<float>(W - 37), boxHeight = static_cast<float>(height);

    if (Key("WIFISTATUS") != 2) {
        const CString title = LoadLanguageString(L"S_PWR_ECO_WLAN");
        const Gdiplus::RectF titleBox = MeasureText(dc, title, 13.0f, false, boxWidth, boxHeight);
        // The same 84 pixels as in PlaceEcoControls keep the title level with its box, so the two
        // must change together.
        const float titleY = static_cast<float>(d + 84);
        DrawTextIn(dc, title, 13.0f, false, kOptionTitleColour, rtl ? W - (68 + titleBox.Width) : 68.0f, titleY,
                   titleBox);
        const CString description = LoadLanguageString(L"S_PWR_ECO_WLAN_DESC");
        const Gdiplus::RectF descriptionBox = MeasureText(dc, description, 12.0f, false, boxWidth, boxHeight);
        DrawTextIn(dc, description, 12.0f, false, kGreyColour, rtl ? W - (68 + descriptionBox.Width) : 68.0f,
                   titleY + titleBox.Height + 4, descriptionBox);
    }

    // The readout: its four texts side by side in a box sized to them.
    const int Y0 = d + 202;
    m_strReadout[0] = LoadLanguageString(L"S_PWR_ECO_POWER ") + L" : ";
    m_strReadout[1] = FormatPower(m_fPower);
    m_strReadout[2] = LoadLanguageString(L"S_PWR_ECO_CO2") + L" : ";
    m_strReadout[3] = FormatCo2(m_fCo2);
    Gdiplus::RectF boxes[4];
    float widths = 0;
    for (int i = 0; i < 4; ++i) {
        // Odd entries are the values and even ones their labels. The flag must match the one given
        // to DrawTextIn below, or the measured widths would not fit the drawn text.
        boxes[i] = MeasureText(dc, m_strReadout[i], 12.0f, i % 2 == 1, boxWidth, boxHeight);
        widths += boxes[i].Width;
    }
    // Sizes the box to the text. With widths of 300 T is 370: the middle runs from 46 to 375,
    // where the right cap starts, and the text from 61 to 361, leaving about 15 pixels free at
    // each end.
    const int T = static_cast<int>(widths + 70);
    {
        Gdiplus::Graphics g(dc->GetSafeHdc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        auto draw = [&](Gdiplus::Image* image, int x, int w) {
            if (!image) return;
            const int h = static_cast<int>(image->GetHeight());
            ovelui::DrawStretched(g, image, Gdiplus::Rect(x, Y0, w, h),
                                  Gdiplus::Rect(0, 0, static_cast<int>(image->GetWidth()), h));
        };
        Gdiplus::Image* leftCap = m_pBoxLeft.get();
        Gdiplus::Image* rightCap = m_pBoxRight.get();
        const int capWidth = leftCap ? static_cast<int>(leftCap->GetWidth()) : 5;
        // Mirrored, the caps keep their own sides of the box.
        draw(leftCap, rtl ? W - (5 + (T + 5)) : 41, capWidth);
        // With W 500 and T 370 in a mirrored layout, the left cap starts at 120, the middle covers
        // 125 to 454 and the right cap starts at 454.
        draw(m_pBoxMiddle.get(), rtl ? W - (46 + (T - 41)) : 46, T - 41);
        draw(rightCap, rtl ? W - (5 + 41) : T + 5, rightCap ? static_cast<int>(rightCap->GetWidth()) : 5);
    }
    float x = 61;
    for (int i = 0; i < 4; ++i) {
        const bool value = i % 2 == 1;
        // Mirrored, x counts from the right edge, so the first text ends 61 pixels from it and the
        // later ones follow to its left.
        DrawTextIn(dc, m_strReadout[i], 12.0f, value, value ? kValueColour : kGreyColour,
                   rtl ? W - (x + boxes[i].Width) : x, static_cast<float>(Y0 + 12), boxes[i]);
        x += boxes[i].Width;
    }
}

LRESULT CViewContentsChild_PM_Eco::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The timer tick becomes message 1136 for the controller and is still passed on to the base
    // class.
    if (message == WM_TIMER && wParam == kRefreshTimer) GetController()->OnMsg(m_hWnd, 1136, 0, 0);
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

const wchar_t Controller_ContentsChild_PM_Eco::kOptionKey[] = L"Software\\Korvane\\settingshub\\ECOMode";
// The registry value has the same name as the model key. The registry holds the lasting setting,
// and the model key is the copy that the page shows.
const wchar_t Controller_ContentsChild_PM_Eco::kOptionValue[] = L"ECOWifiStatus";

Controller_ContentsChild_PM_Eco::Controller_ContentsChild_PM_Eco(View* view)
    : Controller_ContentsChild_Feature(view), m_writeOption([](int value) {
          CString text;
          // The number is handed over as decimal text although it is written as a DWORD.
          // ReadEcoWifiSetting parses it back in base 10.
          text.Format(L"%d", value);
          return WriteHklmValue(kOptionKey, kOptionValue, kHklmDword, text, 0);
      }) {
    for (const char* key : {"PM_ECO_UPDATE", "WIFISTATUS", "ECO_UISHOWHISTORY", "ECO_INIT", "PM_ECO_Disable",
                            "INITIALIZE_ECOMENU"})
        Set(key, 0);
    // Read by the drawing before the first showing writes them.
    for (const char* key : {"CURRENTMODE", "ECOModeStatus", "ECOWifiStatus", "ECO_MODE_CURRENTPOWER_INT",
                            "ECO_MODE_CURRENTPOWER_DEMICAL", "ECO_MODE_CO2TOTAL_INT", "ECO_MODE_CO2TOTAL_DEMICAL",
                            "ECO_MODE_ACONLINE"})
        Set(key, 0);
}

LRESULT Controller_ContentsChild_PM_Eco::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: Set("ECO_INIT", 1); break;
    case CViewContents_BaseDlg::kShown:
        if (wParam == 1) {
            ShowFlow(hwnd);
        } else {
            SwitchKeepGoingTimer(false);
            ::KillTimer(hwnd, CViewContentsChild_PM_Eco::kRefreshTimer);
        }
        break;
    case kit8::kSwitchChanged:
        if (wParam == CViewContentsChild_PM_Eco::kSwitch) {
            // The popup is started before the command is pushed, so that it covers the change from
            // its beginning.
            StartWaitPopup(kWaitPopupMs);
            ApplyEcoSwitch(static_cast<int>(lParam));
        }
        // The pulse comes last, once the model has been written, so that the page picks up the new
        // values.
        Pulse();
        break;
    case kit8::kButtonClicked:
        if (wParam == CViewContentsChild_PM_Eco::kWifiOption) {
            // The click flips the stored option between 0 and 1. Any other value is left alone.
            const int option = Key("ECOWifiStatus");
            if (option == 1) WriteEcoWifiSetting(0);
            else if (option == 0) WriteEcoWifiSetting(1);
        } else if (wParam == CViewContentsChild_PM_Eco::kHelp) {
            ShowHelp(CViewContentsChild_PM_Eco::kHelp);
        } else if (wParam == CViewContentsChild_PM_Eco::kDefault) {
            StartWaitPopup(kWaitPopupMs);
            RestoreEcoDefaults();
        }
        Pulse();
        break;
    case 1136:
        LoadEcoData();
        Pulse();
        break;
    default: break;
    }
    return 0;
}

// Fills the model for a showing without a pulse, since the page's OnActivate reads the keys itself
// as soon as this returns.
void Controller_ContentsChild_PM_Eco::ShowFlow(HWND page) {
    LoadWifiStatus();
    SwitchKeepGoingTimer(true);
    ::KillTimer(page, CViewContentsChild_PM_Eco::kRefreshTimer);
    ::SetTimer(page, CViewContentsChild_PM_Eco::kRefreshTimer, 5000, nullptr);
    LoadEcoData();
    // Both keys come from the same command and differ only in the last argument, 1 for CURRENTMODE
    // and 0 for ECOModeStatus.
    Set("CURRENTMODE", ReadResult(L"CmdPowerPlan::GetECOModeStatus", 0, 1));
    Set("ECOModeStatus", ReadResult(L"CmdPowerPlan::GetECOModeStatus", 0, 0));
    Set("ECOWifiStatus", ReadEcoWifiSetting());
}

void Controller_ContentsChild_PM_Eco::LoadWifiStatus() {
    // The wireless status is read once per controller. Later showings keep the first answer.
    if (Key("INITIALIZE_ECOMENU") != 0) return;
    int v = ReadResult(L"CmdWirelessNetwork::GetStatus", 2);
    // A nonzero answer here overrides the device status with 1, so the option is shown even where
    // the first command gave 2.
    if (ReadResult(L"CmdMuiTest::GetStatus", 0) != 0) v = 1;
    Set("WIFISTATUS", v);
    Set("INITIALIZE_ECOMENU", 1);
}

// Hands the periodic work over between two commands, the 5-second one while the page is shown and
// the 1-minute one while it is hidden. Each list stops the one before starting the other, so the
// order of its steps matters.
void Controller_ContentsChild_PM_Eco::SwitchKeepGoingTimer(bool shown) {
    ::OutputDebugStringW(L"ChangeEcoModeTimer");
    // (command, parameter, debugger line) in the order pushed.
    struct Step {
        const wchar_t* command;
        int start;
        const wchar_t* line;
    };
    const Step showSteps[] = {{L"CmdEcoMode::CallEcomodeKeepGoing_1min", 0, L"ChangeEcoModeTimer STOP"},
                              {L"CmdEcoMode::CallEcomodeKeepGoing_5secs", 1, L"ChangeEcoModeTimer START"}};
    const Step hideSteps[] = {{L"CmdEcoMode::CallEcomodeKeepGoing_5secs", 0, L"ChangeEcoModeTimer STOP"},
                              {L"CmdEcoMode::CallEcomodeKeepGoing_1min", 1, L"ChangeEcoModeTimer START"}};
    // Hiding a page that has never been shown does nothing, as there is no 5-second run to stop.
    if (!shown && Key("ECO_UISHOWHISTORY") == 0) return;
    for (const Step& step : shown ? showSteps : hideSteps) {
        OVELAPI_HANDLE command = OVELAPI_GetCommand(step.command);
        // An unavailable command is skipped together with its debugger line, and the other step
        // still runs.
        if (!command) continue;
        // The start flag, 1 to start and 0 to stop, has to be set before the push that uses it.
        OVELAPI_SetParamValue(command, 0, step.start);
        OVELAPI_PushCommand(command);
        ::OutputDebugStringW(step.line);
    }
    if (shown) Set("ECO_UISHOWHISTORY", 1);
}

void Controller_ContentsChild_PM_Eco::ApplyEcoSwitch(int state) {
    // Any state but 1 pushes the restore command. The model takes the requested state whatever
    // Push returns.
    Push(state == 1 ? L"CmdPowerPlan::OnEcoModeForWin8" : L"CmdPowerPlan::OnEcoModeRestoreForWin8");
    Set("ECOModeStatus", state);
}

int Controller_ContentsChild_PM_Eco::ReadEcoWifiSetting() {
    // Text that does not begin with a number parses to 0, which shows the option as unchecked.
    return static_cast<int>(::wcstol(ReadHklmValue(kOptionKey, kOptionValue, kHklmDword).GetString(), nullptr, 10));
}

void Controller_ContentsChild_PM_Eco::WriteEcoWifiSetting(int value) {
    // A user the registry refuses keeps the stored option, shown as it is.
    if (m_writeOption && m_writeOption(value) == 1) Set("ECOWifiStatus", value);
}

void Controller_ContentsChild_PM_Eco::LoadEcoData() {
    // The zeros stand if the command is unavailable, and the readout then shows 0.000W and 0.000g.
    int r[5] = {};
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdEcoMode::GetECOModeData")) {
        OVELAPI_PushCommand(command);
        // Results are read only after the push. Their order is fixed: power whole and thousandths,
        // CO2 whole and thousandths, then the ECO_MODE_ACONLINE value.
        for (int i = 0; i < 5; ++i) r[i] = OVELAPI_GetResultValue(command, i);
    }
    Set("ECO_MODE_CURRENTPOWER_INT", r[0]);
    Set("ECO_MODE_CURRENTPOWER_DEMICAL", r[1]);
    Set("ECO_MODE_CO2TOTAL_INT", r[2]);
    Set("ECO_MODE_CO2TOTAL_DEMICAL", r[3]);
    Set("ECO_MODE_ACONLINE", r[4]);
}

void Controller_ContentsChild_PM_Eco::RestoreEcoDefaults() {
    Push(L"CmdPageInitialization::OnPowManageEcoModeInitial");
    Set("ECOModeStatus", 0);
    // The defaults are eco off and the option on. The option goes through the registry write, so
    // if that is refused the model keeps the old value.
    WriteEcoWifiSetting(1);
}
