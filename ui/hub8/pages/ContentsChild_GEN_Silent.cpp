/*
 * Offers silent mode as three option boxes or as one switch and sends the choice to the engine.
 * The controller's constructor reads the engine first, because IsOldSilentMode decides through
 * OptionLook which controls CreateSection makes. Later the key STATUS carries the choice: Choose
 * sets it after pushing a command, and ShowSilentState turns it into check marks. CURRENTMODE
 * works separately and only decides whether the controls are enabled.
 */
#include "pages/ContentsChild_GEN_Silent.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>

namespace {

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kOptionText = 0xFF222222;
constexpr UINT kSilentSwitch = 170;
constexpr UINT kHelp = 239, kDefault = 238;
// Option boxes, checked / unchecked: normal, pressed, hover, disabled.
constexpr UINT kOptionImages[8] = {8383, 8380, 8383, 8380, 8385, 8382, 8384, 8381};
constexpr int kOptionStep = 59;
// The order matches the ids and tops in CreateSection, so text i stands beside box i; the three
// lists have to change together.
const wchar_t* const kOptionKeys[3] = {L"SILENTMODE_AUTO", L"SILENTMODE_LOW", L"S_FB_BUTTON_OFF"};

}  // namespace

const FeaturePageLook CViewContentsChild_GEN_Silent::kLook = {
    IDD_CHILD_GEN_SILENT, 7,     IDP_ICON_SILENT, 11,      500,     kSilentSwitch, kHelp, kDefault, L"S_GEN_SILENT",
    L"S_GEN_SILENT_DESC", false, "STATUS",        "GEN_SILENT_UPDATE", nullptr, false};

CViewContentsChild_GEN_Silent::CViewContentsChild_GEN_Silent(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

CViewContentsChild_GEN_Silent::~CViewContentsChild_GEN_Silent() {
    for (auto& option : m_pOptions)
        if (option && option->GetSafeHwnd()) option->DestroyWindow();
}

Controller* CViewContentsChild_GEN_Silent::CreateController() {
    return new Controller_ContentsChild_GEN_Silent(this);
}

CString CViewContentsChild_GEN_Silent::TitleKey() const {
    // Starts at 0, so the silent mode title is used unless the model supplies exactly 1.
    int hasShiftora = 0;
    GetModel()->getValue("HASSHIFTORA", hasShiftora);
    return hasShiftora == 1 ? L"S_GEN_LIBRARY" : L"S_GEN_SILENT";
}

void CViewContentsChild_GEN_Silent::OnActivate(bool shown) {
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (!shown) return;
    // Comes after the controller has read STATUS. This is the only call that allows the message
    // box, so an unsupported mode is announced when the page is shown and not at every refresh.
    ShowSilentState(true);
    EnableSilentControls();
}

void CViewContentsChild_GEN_Silent::OnModelUpdate(Subject*) {
    if (Key("GEN_SILENT_UPDATE") != 0) ShowSilentState(false);
    if (Key("GEN_SILENT_DISABLE") != 0) EnableControls(false);
    EnableSilentControls();
}

void CViewContentsChild_GEN_Silent::ShowSilentState(bool messageBox) {
    const int status = Key("STATUS");
    if (status == 0) {
        if (messageBox) {
            ModalPopupScope::RunMessageBox(m_hWnd, L"Silent Mode not support.", L"", MB_OK);
        }
        return;
    }
    // Values outside 1 to 3 leave the controls as they are.
    if (status < 1 || status > 3) return;
    if (OptionLook()) {
        const UINT checked = status == 1 ? kOffOption : status == 2 ? kAutoOption : kLowOption;
        for (auto& option : m_pOptions) {
            if (!option || !option->GetSafeHwnd()) continue;
            // The control id identifies the box, so one comparison both checks the chosen option
            // and clears the other two. Status 2 checks kAutoOption.
            option->m_bChecked = static_cast<UINT>(option->GetDlgCtrlID()) == checked;
            option->Invalidate(FALSE);
        }
    } else if (m_pSwitch && m_pSwitch->GetSafeHwnd()) {
        // The switch has two positions for three states: automatic and low both show as on.
        m_pSwitch->SetCheck(status == 1 ? 0 : 1);
    }
}

void CViewContentsChild_GEN_Silent::EnableSilentControls() { EnableControls(Key("CURRENTMODE") == 0); }

// Covers whichever look exists, since the controls of the other look are null. The default button
// follows along, but the help button is not touched.
void CViewContentsChild_GEN_Silent::EnableControls(bool enable) {
    for (auto& option : m_pOptions)
        if (option && option->GetSafeHwnd()) option->EnableWindow(enable);
    if (m_pSwitch && m_pSwitch->GetSafeHwnd()) m_pSwitch->EnableWindow(enable);
    if (m_pDefault && m_pDefault->GetSafeHwnd()) m_pDefault->EnableWindow(enable);
}

void CViewContentsChild_GEN_Silent::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    const float y0 = DrawHeaderTop(dc, height, y, pageWidth);
    PlaceSilentOptions(20, static_cast<int>(y0 + 30));
    if (OptionLook()) {
        for (int i = 0; i < 3; ++i)
            DrawPlainText(dc, LoadLanguageString(kOptionKeys[i]), kOptionText, 67,
                          y + y0 + 30 + static_cast<float>(i * kOptionStep), pageWidth);
    } else {
        DrawOnOffLabels(dc, height, y + y0 + 32, pageWidth);
    }
}

void CViewContentsChild_GEN_Silent::PlaceSilentOptions(int x, int y) {
    // Each draw calls this, and the windows are moved only when the origin changed. Box i sits i *
    // 59 below the first, the same step as the drawn texts.
    if (x == m_ptOptions.x && y == m_ptOptions.y) return;
    m_ptOptions = {x, y};
    if (!OptionLook()) return;
    for (int i = 0; i < 3; ++i)
        if (m_pOptions[i] && m_pOptions[i]->GetSafeHwnd())
            m_pOptions[i]->MoveWindow(x + 20, y + i * kOptionStep, 17, 17, TRUE);
}

void CViewContentsChild_GEN_Silent::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    // Only one look is created, so the code using m_pOptions and m_pSwitch has to accept null for
    // the other. OptionLook is asked again at each draw and must still give the same answer.
    if (OptionLook()) {
        const UINT ids[3] = {kAutoOption, kLowOption, kOffOption};
        const int tops[3] = {100, 159, 218};
        for (int i = 0; i < 3; ++i) {
            auto option = std::make_unique<kit8::CEvoCheckButton>();
            option->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{41, y + tops[i], 58, y + tops[i] + 17}, this,
                           ids[i]);
            option->SetImages(kOptionImages[0], kOptionImages[1], kOptionImages[2], kOptionImages[3],
                              kOptionImages[4], kOptionImages[5], kOptionImages[6], kOptionImages[7]);
            option->m_crNormal = option->m_crPressed = option->m_crHover = option->m_crDisabled =
                option->m_crSelected = kWhite;
            option->m_bChecked = FALSE;
            m_pOptions[i] = std::move(option);
        }
    } else {
        // Never moved: the switch keeps its place below any description.
        m_pSwitch = std::make_unique<kit8::CEvoSlideButton>();
        m_pSwitch->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{71, y + 105, 123, y + 131}, this, kSilentSwitch);
    }
    CreateHeaderButtons(section);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_GEN_Silent::Controller_ContentsChild_GEN_Silent(View* view)
    : Controller_ContentsChild_Feature(view) {
    // Called for its side effect of setting IsOldSilentMode, which the view needs before it makes
    // controls. The returned status is dropped; STATUS starts at 0 and is filled when the page is
    // shown.
    ReadSilentStatus();
    Set("SILENTMODECHANGE", 0);
    Set("GEN_SILENT_UPDATE", 0);
    Set("STATUS", 0);
    Set("GEN_SILENT_DISABLE", 0);
    Set("CURRENTMODE", 0);
}

// Maps three engine results to STATUS. State 0 is off and gives 1 whatever the others say.
// Otherwise an option of 0 gives 3, low, and any other gives 2, automatic, with one exception: 2,
// 2, 2 means not supported and gives 0, while 2, 1, 2 still gives 2.
int Controller_ContentsChild_GEN_Silent::SilentStatus(int state, int biosFunction, int option) {
    if (state == 2) {
        if (option == 2) return biosFunction == 2 ? 0 : 2;
        return option != 0 ? 2 : 3;
    }
    if (state == 0) return 1;
    return option != 0 ? 2 : 3;
}

int Controller_ContentsChild_GEN_Silent::ReadSilentStatus() {
    // An unavailable command leaves all three at 0, which yields status 1, off, and the switch
    // instead of the boxes.
    int s = 0, b = 0, a = 0;
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdSilentMode::GetInformation")) {
        OVELAPI_PushCommand(command);
        s = OVELAPI_GetResultValue(command, 0);
        b = OVELAPI_GetResultValue(command, 1);
        a = OVELAPI_GetResultValue(command, 2);
    }
    Set("IsOldSilentMode", b);
    return SilentStatus(s, b, a);
}

void Controller_ContentsChild_GEN_Silent::ReadCurrentMode() {
    Set("CURRENTMODE", ReadResult(L"CmdSilentMode::GetInformation", 0, 3));
}

void Controller_ContentsChild_GEN_Silent::OnModelUpdate(Subject*) { ReadCurrentMode(); }

void Controller_ContentsChild_GEN_Silent::Choose(const wchar_t* command, int option, int status) {
    OVELAPI_HANDLE handle = OVELAPI_GetCommand(command);
    if (!handle) return;
    // Option 0 means the command takes no parameter, as with OnDisable. STATUS changes only once
    // the command was found and pushed.
    if (option) OVELAPI_SetParamValue(handle, 0, option);
    OVELAPI_PushCommand(handle);
    Set("STATUS", status);
}

LRESULT Controller_ContentsChild_GEN_Silent::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CViewContents_BaseDlg::kShown) {
        // No pulse is sent for this message, because the view's OnActivate updates the controls
        // itself as soon as the call returns.
        if (wParam != 1) return 0;
        Set("STATUS", ReadSilentStatus());
        ReadCurrentMode();
        return 0;
    }
    if (message == 1124) {
        if (wParam != kSilentSwitch) return 0;
        // Kept to detect a choice that had no effect. With STATUS 1 and the command unavailable,
        // turning the switch on leaves 1, and the pulse sets the switch back to off.
        const int before = Key("STATUS");
        if (lParam == 1)
            Choose(L"CmdSilentMode::onRadioButton", 1, 2);
        else
            Choose(L"CmdSilentMode::OnDisable", 0, 1);
        // The switch shows its own state; only a change that did not
        // happen is taken back.
        if (Key("STATUS") == before) UpdatePulse();
        return 0;
    }
    if (message != 1125) return 0;
    switch (wParam) {
    case CViewContentsChild_GEN_Silent::kAutoOption: Choose(L"CmdSilentMode::onRadioButton", 1, 2); break;
    case CViewContentsChild_GEN_Silent::kLowOption: Choose(L"CmdSilentMode::onRadioButton", 2, 3); break;
    case CViewContentsChild_GEN_Silent::kOffOption: Choose(L"CmdSilentMode::OnDisable", 0, 1); break;
    case kDefault:
        // With the option boxes the engine restores its own default, so the status is read back
        // afterwards. With the switch the default is simply off.
        if (Key("IsOldSilentMode") != 0) {
            if (Push(L"CmdPageInitialization::OnPageGENSlientInitial")) Set("STATUS", ReadSilentStatus());
        } else {
            Choose(L"CmdSilentMode::OnDisable", 0, 1);
        }
        break;
    case kHelp: ShowHelp(kHelp); break;
    default: break;
    }
    // The boxes do not keep their own state, so every click ends here and the marks are set again
    // from STATUS, also when the command was unavailable.
    UpdatePulse();
    return 0;
}
