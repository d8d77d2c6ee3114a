/*
 * Turns the touch screen on or off and, on one tablet model, offers a choice between two touch
 * sensitivities. The controller's constructor decides whether the second section exists, and
 * OnInitDialog relies on that when it adds the sections. Input then goes to the controller, which
 * pushes commands, stores the state in model keys and opens the IN_TOUCHSCREEN_UPDATE gate while
 * the view refreshes from those keys. The current sensitivity is not asked from a command but
 * derived from a checksum file.
 */
#include "pages/ContentsChild_IN_TouchScreen.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/DisplayControls.h"
#include "pages/PagePainter.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovel/unique_handle.h>
#include <ovelapi/ovelapi.h>

#include <cstring>

namespace {

using namespace display_controls;
using namespace feature_header;

constexpr char kGate[] = "IN_TOUCHSCREEN_UPDATE";
constexpr char kEnable[] = "TouchScreenEnable";
constexpr char kSensitivityEnable[] = "TouchScreenSensitivity_Enable";
constexpr char kSensitivity[] = "TouchScreenSensitivity";
constexpr UINT kSeparatorPicture = 8273;
constexpr COLORREF kTitleInk = 0xFF000000, kLabelInk = 0xFF222222, kTextInk = 0xFF666666;

}  // namespace

const FeaturePageLook CViewContentsChild_IN_TouchScreen::kLook = {
    IDD_CHILD_IN_TOUCHSCREEN, 29,  IDP_ICON_TOUCHSCREEN, kSwitchSection, 150,   kSwitch, kHelp, kDefault,
    L"S_INPUT_TOUCHSCREEN",   L"S_INPUT_TOUCHSCREEN_DESC", true,         kEnable, kGate, nullptr, true};

CViewContentsChild_IN_TouchScreen::CViewContentsChild_IN_TouchScreen(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel),
      m_pSensitivityIcon(kit8::LoadPngResource(IDP_ICON_TOUCHSCREEN)) {
    Initialize();
}

CViewContentsChild_IN_TouchScreen::~CViewContentsChild_IN_TouchScreen() {
    // The windows are destroyed before the unique_ptr members release their objects. On models
    // without the sensitivity section the pointers are null, which Exists has to filter out.
    for (CWnd* control : {static_cast<CWnd*>(m_pMore.get()), static_cast<CWnd*>(m_pLess.get()),
                          static_cast<CWnd*>(m_pSensitivityDefault.get())})
        if (Exists(control)) control->DestroyWindow();
}

Controller* CViewContentsChild_IN_TouchScreen::CreateController() {
    return new Controller_ContentsChild_IN_TouchScreen(this);
}

BOOL CViewContentsChild_IN_TouchScreen::OnInitDialog() {
    // Calls the base dialog directly, passing over CViewContentsChild_FeatureDlg, because this
    // page adds its own sections below.
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    AddSection(kSwitchSection, m_look.sectionHeight);
    // The key must already be set here: the sections are fixed at this point, and setting it later
    // would make ShowState expect option boxes that were not created.
    if (Key(kSensitivityEnable) != 0) AddSection(kSensitivitySection, kSensitivitySectionHeight);
    // Offsets come after the last AddSection and before CreateSections, since the controls are
    // placed relative to section.y.
    RecalcSectionOffsets();
    CreateSections();
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

void CViewContentsChild_IN_TouchScreen::ShowState() {
    CViewContentsChild_FeatureDlg::ShowState();
    // Without the sensitivity section there are no option boxes to set.
    if (Key(kSensitivityEnable) == 0) return;
    const bool sensitive = Key(kSensitivity) == 1;
    // The two boxes are written as opposites from one key, so exactly one is checked; a value
    // other than 1 selects the less sensitive one.
    SetChecked(m_pMore.get(), sensitive);
    SetChecked(m_pLess.get(), !sensitive);
}

void CViewContentsChild_IN_TouchScreen::OnModelUpdate(Subject*) {
    // Notifications that arrive while the gate is 0 are ignored; UpdateView opens it for this
    // page's own refresh.
    if (Key(kGate) == 0) return;
    ShowState();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CViewContentsChild_IN_TouchScreen::OnActivate(bool shown) {
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (shown) ShowState();
}

void CViewContentsChild_IN_TouchScreen::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id == kSwitchSection) CViewContentsChild_FeatureDlg::DrawSection(dc, id, height, y, pageWidth);
    if (id == kSensitivitySection) DrawSensitivitySection(dc, height, y, pageWidth);
}

void CViewContentsChild_IN_TouchScreen::DrawSensitivitySection(CDC* dc, int height, int y, int pageWidth) {
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    // Texts are measured against the fixed page width, not the current one, so the box height does
    // not follow the window when it is resized.
    constexpr float kMeasureWidth = CViewContents_BaseDlg::kPageWidth - 114;
    PagePainter painter(dc->GetSafeHdc());
    if (Gdiplus::Image* icon = m_pSensitivityIcon.get()) {
        const int iw = static_cast<int>(icon->GetWidth());
        painter.DrawImage(icon, PlaceX(16, iw, w, rtl), y + 13, iw, static_cast<int>(icon->GetHeight()));
    }
    if (Gdiplus::Image* separator = m_pSeparator.get())
        painter.DrawStretched(separator, PlaceX(21, w - 37, w, rtl), y + 49, w - 37,
                              static_cast<int>(separator->GetHeight()));

    // A text measured in its box, drawn at (x, top) with the measured
    // height and `drawWidth` (the measured width when 0).
    auto text = [&](const wchar_t* key, float size, COLORREF ink, int x, int top, float boxWidth, float boxHeight,
                    float drawWidth) {
        const CString s = LoadLanguageString(key);
        auto font = PagePainter::MakeFont(size, Gdiplus::FontStyleRegular);
        Gdiplus::RectF box = painter.Measure(s, *font, boxWidth, boxHeight);
        // Widens the box after measuring: long descriptions keep the measured height but are drawn
        // across w - 105 pixels.
        if (drawWidth > 0) box.Width = drawWidth;
        // Mirrored for right-to-left layouts: with w = 600, x = 55 and a box 100 wide, the left
        // edge is 445 and the right edge 545, again 55 pixels from the border.
        painter.Draw(s, *font, ink, rtl ? w - (x + box.Width) : static_cast<float>(x), static_cast<float>(top), box);
    };
    const float h = static_cast<float>(height), wide = static_cast<float>(w - 105);
    text(L"S_INPUT_TOUCH_SENSITIVITY", 17.0f, kTitleInk, 55, y + 13, 386, 140, 0);
    text(L"S_INPUT_TOUCH_SENSITIVITY_DESC", 12.0f, kTextInk, 21, y + 58, kMeasureWidth, h, wide);
    // The label rows at y + 100 and y + 159 are the tops of the option boxes made in
    // CreateSection; change both places together.
    text(L"S_INPUT_TOUCH_SENSITIVITY_MORE", 12.0f, kLabelInk, 68, y + 100, 386, 28, 0);
    text(L"S_INPUT_TOUCH_SENSITIVITY_MORE_DESC", 12.0f, kTextInk, 68, y + 119, kMeasureWidth, h, wide);
    text(L"S_INPUT_TOUCH_SENSITIVITY_LESS", 12.0f, kLabelInk, 68, y + 159, 386, 28, 0);
    text(L"S_INPUT_TOUCH_SENSITIVITY_LESS_DESC", 12.0f, kTextInk, 68, y + 178, kMeasureWidth, h, wide);
}

void CViewContentsChild_IN_TouchScreen::CreateSection(PageSection section) {
    if (section.id == kSwitchSection) {
        CViewContentsChild_FeatureDlg::CreateSection(section);
        return;
    }
    if (section.id != kSensitivitySection) return;
    const int y = section.y;
    // Both boxes are 17 pixels square and end at x = 58, which leaves 10 pixels before their
    // labels at 68.
    m_pMore = MakeOptionBox(this, kMoreSensitive, RECT{41, y + 100, 58, y + 117});
    m_pLess = MakeOptionBox(this, kLessSensitive, RECT{41, y + 159, 58, y + 176});
    m_pSensitivityDefault = MakeDefaultButton(this, kSensitivityDefault, section, nullptr);
}

void CViewContentsChild_IN_TouchScreen::LayoutSection(PageSection section) {
    if (section.id == kSwitchSection) {
        CViewContentsChild_FeatureDlg::LayoutSection(section);
        return;
    }
    // Only the default button follows the window width; the option boxes keep the place given at
    // creation. The existence test covers a layout that runs before the button is made.
    if (section.id != kSensitivitySection || !Exists(m_pSensitivityDefault.get())) return;
    RECT client;
    GetClientRect(&client);
    const int r = ButtonEdge(client.right - client.left);
    // The right edge stays 31 pixels inside r whatever the button's width: r = 600 and a width of
    // 100 give 469 to 569.
    m_pSensitivityDefault->MoveWindow(r - m_nDefaultWidth - 31, section.y + 13, m_nDefaultWidth, kButtonHeight, TRUE);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_IN_TouchScreen::Controller_ContentsChild_IN_TouchScreen(View* view)
    : Controller_ContentsChild_Feature(view) {
    Set(kGate, 0);
    Set(kEnable, 0);
    Set(kSensitivityEnable, 0);
    // Read once, before the view decides on its sensitivity section.
    if (ReadResult(L"CmdPCInfo::GetPCModeID", 0) == kTabletModelId) {
        // Set only for the matching model id; elsewhere the key stays 0 and the page has a single
        // section.
        Set(kSensitivityEnable, 1);
        Set(kSensitivity, ReadTouchConfigChecksum());
    }
}

LRESULT Controller_ContentsChild_IN_TouchScreen::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    using Page_ = CViewContentsChild_IN_TouchScreen;
    if (message == CViewContents_BaseDlg::kShown && wParam == 1) {
        Set(kEnable, ReadResult(L"CmdTouchScreen::CmdGetStatus", 0));
        // Read on other models as well, where ShowState ignores it. On the tablet this replaces
        // the value stored by the last click with what the file says.
        Set(kSensitivity, ReadTouchConfigChecksum());
        // Only this view is refreshed, as showing the page changes no setting that other observers
        // of the model need to hear about.
        UpdateView(false);
    } else if (message == kit8::kSwitchChanged) {
        // The switch already shows the new state.
        SetTouchScreenEnable(static_cast<int>(lParam));
    } else if (message == kit8::kButtonClicked) {
        if (wParam == Page_::kMoreSensitive || wParam == Page_::kSensitivityDefault)
            ApplyTouchSensitivity(1);
        else if (wParam == Page_::kLessSensitive)
            ApplyTouchSensitivity(0);
        else if (wParam == Page_::kDefault)
            SetTouchScreenEnable(1);
        else if (wParam == Page_::kHelp)
            ShowHelp(Page_::kHelp);
        // Runs after each button message, so the option boxes are set from the key again and a
        // click cannot leave both checked.
        UpdateView(true);
    }
    return 0;
}

int Controller_ContentsChild_IN_TouchScreen::ReadTouchConfigChecksum(const CString& path) {
    ovel::UniqueHandle file(::CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 1;
    char line[256] = {};
    DWORD read = 0;
    // Reads at most 255 bytes, which leaves room for the terminator written at line[read]. An
    // empty file gives read = 0, an empty line and so the result 1.
    if (!::ReadFile(file.get(), line, sizeof line - 1, &read, nullptr)) return 1;
    line[read] = '\0';
    // Cuts at the first CR or LF so that later lines cannot take part in the comparison.
    line[std::strcspn(line, "\r\n")] = '\0';
    if (std::strncmp(line, kSensitiveChecksum, 6) == 0) return 1;
    // Six characters are compared, so "a2715e99" gives 0, while "a271" or a line with a leading
    // space matches neither and gives 1.
    if (std::strncmp(line, kAntiNoiseChecksum, 6) == 0) return 0;
    return 1;
}

void Controller_ContentsChild_IN_TouchScreen::SetTouchScreenEnable(int state) {
    // Logging off only matters once the setting was written.
    if (Push(state != 0 ? L"CmdTouchScreen::CmdOnEnable" : L"CmdTouchScreen::CmdOnDisable") &&
        ShowWarningPopup(LoadLanguageString(L"S_MSG_DPI_CHANGE"), 2) == IDOK)
        Push(L"CmdSystemEventHander::SystemLogOff");
    Set(kEnable, state);
}

void Controller_ContentsChild_IN_TouchScreen::ApplyTouchSensitivity(int value) {
    // The wait popup is started before the command is handed over, so the user sees it while the
    // worker loads the configuration.
    StartWaitPopup(kWaitMs);
    // Loading a configuration takes seconds: a worker pushes it, the page
    // does not wait for it.
    if (OVELAPI_HANDLE command =
            OVELAPI_GetCommand(value == 1 ? L"CmdTouchScreen::CmdSensitivity" : L"CmdTouchScreen::CmdAntiNoise"))
        PushOnWorker(command);
    // Stored without waiting for the worker, so the boxes show the choice at once; the next
    // showing reads the file again.
    Set(kSensitivity, value);
}

void Controller_ContentsChild_IN_TouchScreen::UpdateView(bool notify) {
    // The gate has to stay at 1 across both calls below, because OnModelUpdate returns at once
    // when it is 0. Closing it last keeps later notifications from refreshing this page.
    Set(kGate, 1);
    if (notify) GetModel()->Notify();
    GetView()->OnModelUpdate(GetModel());
    Set(kGate, 0);
}
