/*
 * Shows the maximum-performance check box and passes its clicks to the engine. The key
 * MAXPERFStatus is the single source of the check mark: the controller fills it when the page is
 * shown and after a successful save, and ShowState copies it to the box. WindowProc therefore
 * sends the wanted state with the click and does not touch the mark itself. After each message the
 * controller asks for a gated refresh, so a save that could not be made leaves the old mark
 * visible.
 */
#include "pages/ContentsChild_GEN_MaxPerf.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>

namespace {

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kLabelColour = 0xFF222222;
constexpr UINT kHelp = 242, kDefault = 243;
// The box is 19 wide, so the label at 68 starts 8 to the right of its edge at 60. Box and label
// share kBoxY, which keeps them level with each other.
constexpr int kBoxX = 41, kBoxY = 70, kLabelX = 68;

}  // namespace

const FeaturePageLook CViewContentsChild_GEN_MaxPerf::kLook = {
    IDD_CHILD_GEN_MAXPERF, 8,     IDP_ICON_MAXPERF, 12,      500,     kCheck, kHelp, kDefault, L"S_GEN_MAXPERFORMANCE",
    L"S_GEN_MAXPERFORMANCE_DESC", false, "MAXPERFStatus", "GEN_MAXPERF_UPDATE", nullptr, false};

CViewContentsChild_GEN_MaxPerf::CViewContentsChild_GEN_MaxPerf(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    // Virtual calls made from Initialize reach this class's overrides, because the base part is
    // already constructed.
    Initialize();
}

CViewContentsChild_GEN_MaxPerf::~CViewContentsChild_GEN_MaxPerf() {
    if (m_pCheck && m_pCheck->GetSafeHwnd()) m_pCheck->DestroyWindow();
}

Controller* CViewContentsChild_GEN_MaxPerf::CreateController() {
    return new Controller_ContentsChild_GEN_MaxPerf(this);
}

void CViewContentsChild_GEN_MaxPerf::ShowState() {
    // A refresh may come before CreateSection has made the box; CreateSection then takes the mark
    // from the same key.
    if (!m_pCheck || !m_pCheck->GetSafeHwnd()) return;
    m_pCheck->m_bChecked = Key("MAXPERFStatus") == 1;
    m_pCheck->Invalidate(FALSE);
}

void CViewContentsChild_GEN_MaxPerf::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    // Icon, separator and title; the description goes below the label.
    const bool rtl = kit8::RightToLeftLayout() != 0;
    DrawHeaderTop(dc, height, y, pageWidth, false);
    const float labelHeight = DrawBoundedText(dc, LoadLanguageString(L"S_GEN_MAXPERFORMANCE2"), kLabelColour,
                                              kLabelX, static_cast<float>(y + kBoxY), pageWidth - 72, 140, rtl,
                                              pageWidth);
    // The description follows the height the label really took, so a wrapped translation pushes it
    // down. At y = 0, a label 18 high puts it at 70 + 18 + 10 = 98.
    DrawBoundedText(dc, LoadLanguageString(L"S_GEN_MAXPERFORMANCE_DESC"), feature_header::kDescriptionColour, kBoxX,
                    y + kBoxY + labelHeight + 10, pageWidth - 42, height, rtl, pageWidth);
}

void CViewContentsChild_GEN_MaxPerf::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    m_pCheck = std::make_unique<kit8::CEvoCheckButton>();
    m_pCheck->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{kBoxX, y + kBoxY, kBoxX + 19, y + kBoxY + 19}, this,
                     kCheck);
    m_pCheck->SetImages(8376, 8372, 8379, 8375, 8378, 8374, 8377, 8373);
    m_pCheck->m_crNormal = m_pCheck->m_crPressed = m_pCheck->m_crHover = m_pCheck->m_crDisabled =
        m_pCheck->m_crSelected = kWhite;
    m_pCheck->m_bChecked = Key("MAXPERFStatus") == 1;
    CreateHeaderButtons(section);
}

LRESULT CViewContentsChild_GEN_MaxPerf::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kit8::kButtonClicked && wParam == kCheck) {
        // The box keeps its mark: the controller's refresh sets it.
        const int wanted = m_pCheck && m_pCheck->m_bChecked ? 0 : 1;
        // The wanted state travels in lParam, the opposite of the present mark: a checked box
        // sends 0, a clear one sends 1. State 2 shows clear, so a click on it also asks for 1.
        GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, wParam, wanted);
        return 0;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_GEN_MaxPerf::Controller_ContentsChild_GEN_MaxPerf(View* view)
    : Controller_ContentsChild_Feature(view) {
    Set("MAXPERFStatus", 0);
    Set("GEN_MAXPERF_UPDATE", 0);
}

LRESULT Controller_ContentsChild_GEN_MaxPerf::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    // The branches exclude one another, and a message that matches none of them still reaches the
    // refresh below.
    if (message == CViewContents_BaseDlg::kShown && wParam == 1)
        Set("MAXPERFStatus", ReadResult(L"CmdMaxPerformance::GetStatus", 2));
    else if (message == 1125 && wParam == CViewContentsChild_GEN_MaxPerf::kCheck)
        Save(static_cast<int>(lParam));
    else if (message == 1125 && wParam == kHelp)
        ShowHelp(kHelp);
    else if (message == 1125 && wParam == kDefault)
        Save(0);
    RefreshViewGated("GEN_MAXPERF_UPDATE");
    return 0;
}

void Controller_ContentsChild_GEN_MaxPerf::Save(int state) {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdMaxPerformance::SaveAndCallMaxPerformanceMode");
    // Without the command nothing was applied: the key keeps the mode.
    if (!command) return;
    // The parameter has to be set before the push that runs the command, and the key follows last,
    // so it never holds a state that was not sent.
    OVELAPI_SetParamValue(command, 0, state);
    OVELAPI_PushCommand(command);
    Set("MAXPERFStatus", state);
}
