/*
 * Lets the user pick one of four User Account Control levels on a vertical bar and writes a new
 * choice at once. The controller reads the level into UAC_LEVEL, and UpdateUacTexts hands it to
 * the view, which sets the thumb and loads two describing texts. SetUacBar also posts the level
 * back to the page window; WindowProc passes it to the controller, where a level equal to
 * UAC_LEVEL ends the round. UAC_LEVEL must therefore be stored before the bar is set. The bar's
 * place depends on measured label sizes, so it is settled while painting.
 */
#include "pages/ContentsChild_GEN_UAC.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>

namespace {

constexpr UINT kHelp = 237, kDefault = 236;
constexpr COLORREF kAlwaysColour = 0xFF0064C8, kNeverColour = 0xFF666666;
constexpr COLORREF kFirstColour = 0xFF000000, kSecondColour = 0xFF666666;
constexpr int kBarWidth = 46, kBarHeight = 154;

}  // namespace

// Filled by position, so the values must keep the order of the FeaturePageLook fields. The switch
// id is 0 and the three key names are null because this page has a bar instead of a switch and
// handles its keys itself.
const FeaturePageLook CViewContentsChild_GEN_UAC::kLook = {
    IDD_CHILD_GEN_UAC, 5,     IDP_ICON_UAC, 9,        500,     0,   kHelp, kDefault, L"S_GEN_UAC",
    L"S_GEN_UAC_DESC", false, nullptr,      nullptr,  nullptr, true};

// The two English strings are what is drawn until a level from 1 to 4 has loaded both of its own
// texts.
CViewContentsChild_GEN_UAC::CViewContentsChild_GEN_UAC(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel),
      m_strFirst(L"Notify me only when programs try to make changes to my computer (do not dim my desktop)"),
      m_strSecond(L"Don't notify me when I make changes to Windows settings") {
    m_nContentWidth = 0;
    // Called here rather than left to the base constructor, because virtual calls reach this
    // class's overrides only once the base is built.
    Initialize();
}

CViewContentsChild_GEN_UAC::~CViewContentsChild_GEN_UAC() {
    // The window goes while the bar object still exists; the unique_ptr member is released only
    // after this body.
    if (m_pBar && m_pBar->GetSafeHwnd()) m_pBar->DestroyWindow();
}

Controller* CViewContentsChild_GEN_UAC::CreateController() {
    auto* controller = new Controller_ContentsChild_GEN_UAC(this);
    GetModel()->SetValue("GEN_UAC_UPDATE", 0);
    return controller;
}

const wchar_t* CViewContentsChild_GEN_UAC::FirstTextKey(int level) {
    static const wchar_t* const keys[4] = {L"S_GEN_UAC_DESC10", L"S_GEN_UAC_DESC13", L"S_GEN_UAC_DESC14",
                                           L"S_GEN_UAC_DESC20"};
    // Levels count from 1 and the table from 0: level 2 gives keys[1], S_GEN_UAC_DESC13. The range
    // test must come before the index, since level 0 is the normal value before a successful read.
    return level >= 1 && level <= 4 ? keys[level - 1] : nullptr;
}

// The outer levels 1 and 4 share one text and the inner levels 2 and 3 the other, so the repeated
// entries are intended.
const wchar_t* CViewContentsChild_GEN_UAC::SecondTextKey(int level) {
    static const wchar_t* const keys[4] = {L"S_GEN_UAC_DESC11", L"S_GEN_UAC_DESC12", L"S_GEN_UAC_DESC12",
                                           L"S_GEN_UAC_DESC11"};
    return level >= 1 && level <= 4 ? keys[level - 1] : nullptr;
}

// Moves the bar only. The texts are not touched here, so a caller that changes the level must also
// run UpdateUacTexts.
void CViewContentsChild_GEN_UAC::OnModelUpdate(Subject*) {
    if (Key("GEN_UAC_UPDATE") != 0) SetUacBar(Key("UAC_LEVEL"));
}

void CViewContentsChild_GEN_UAC::OnActivate(bool shown) { GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0); }

void CViewContentsChild_GEN_UAC::SetUacBar(int level) {
    if (!m_pBar || !m_pBar->GetSafeHwnd()) return;
    // The level is set before UpdateThumb, which takes no argument. The message between them is
    // posted, not sent, so the controller sees it after the present handler has returned and
    // compares it with the UAC_LEVEL stored by then.
    m_pBar->m_nLevel = level;
    ::PostMessageW(m_hWnd, kit8::kVerticalBarChanged, kBar, level);
    m_pBar->UpdateThumb();
}

void CViewContentsChild_GEN_UAC::ShowUacTexts(int level) {
    const wchar_t* first = FirstTextKey(level);
    const wchar_t* second = SecondTextKey(level);
    if (first && second) {
        const CString a = LoadLanguageString(first), b = LoadLanguageString(second);
        // Both strings are replaced or neither is, so the page does not pair the first text of one
        // level with the second of another.
        if (!a.IsEmpty() && !b.IsEmpty()) {
            m_strFirst = a;
            m_strSecond = b;
        }
    }
    if (m_hWnd) Invalidate(FALSE);
}

void CViewContentsChild_GEN_UAC::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    // The offset from the shared header shifts everything below it, so labels, bar and texts move
    // together when the header height changes.
    const float y0 = y + DrawHeaderTop(dc, height, y, pageWidth);

    // The labels are drawn centred in their measured boxes; the bottom one
    // centred under the top one.
    const CString always = LoadLanguageString(L"S_GEN_UAC_ALWAYS");
    const CString never = LoadLanguageString(L"S_GEN_UAC_NEVER");
    const Gdiplus::RectF alwaysBox = MeasureText(dc, always, 15.0f, true);
    const Gdiplus::RectF neverBox = MeasureText(dc, never, 15.0f, true);
    const float wa = alwaysBox.Width, ha = alwaysBox.Height, wn = neverBox.Width;
    const float ya = y0 + 30;
    DrawTextIn(dc, always, 15.0f, true, kAlwaysColour, rtl ? w - (40 + wa) : 40.0f, ya, alwaysBox);
    // The bar is centred under the top label: with wa = 100 the centre is 40 + 50 = 90, and
    // PlaceUacBar puts its left edge at 90 - 23 = 67.
    PlaceUacBar(static_cast<int>(40 + wa / 2), static_cast<int>(ya + ha + 5));
    // Centres the bottom label on the same axis: with wa = 100 and wn = 60, neverX is 40 + 20 = 60
    // and the centre 60 + 30 = 90. Its top at ya + ha + 166 leaves 7 pixels below the bar, which
    // ends at 5 + 154 = 159.
    const float neverX = 40 - (wn - wa) / 2;
    DrawTextIn(dc, never, 15.0f, true, kNeverColour, rtl ? w - (neverX + wn) : neverX, ya + ha + 166, neverBox);

    const float textX = wa + 70;
    const float boxWidth = (w - 17) - textX;
    const Gdiplus::RectF firstBox = MeasureText(dc, m_strFirst, 14.0f, true, boxWidth, 140.0f);
    // Truncated in the same way as the y given to PlaceUacBar, so the first text starts on the
    // same pixel row as the bar.
    const float firstY = static_cast<float>(static_cast<int>(ya + ha + 5));
    DrawTextIn(dc, m_strFirst, 14.0f, true, kFirstColour, rtl ? w - (textX + firstBox.Width) : textX, firstY,
               firstBox);
    const Gdiplus::RectF secondBox = MeasureText(dc, m_strSecond, 14.0f, false, boxWidth, 140.0f);
    DrawTextIn(dc, m_strSecond, 14.0f, false, kSecondColour, rtl ? w - (textX + secondBox.Width) : textX,
               firstY + firstBox.Height + 14, secondBox);
}

void CViewContentsChild_GEN_UAC::PlaceUacBar(int x, int y) {
    // This test stops an endless repaint: DrawSection calls here on each paint, and a changed
    // position invalidates the page again. The second paint gives the same point and returns.
    if (x == m_ptBar.x && y == m_ptBar.y) return;
    m_ptBar = {x, y};
    if (m_pBar && m_pBar->GetSafeHwnd()) m_pBar->MoveWindow(x - kBarWidth / 2, y, kBarWidth, kBarHeight, TRUE);
    Invalidate(FALSE);
}

void CViewContentsChild_GEN_UAC::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    CreateHeaderButtons(section);
    m_pBar = std::make_unique<kit8::CArVerticalProgressBar>();
    // A provisional place of 46 by 154 pixels, equal to kBarWidth and kBarHeight; the first paint
    // moves the bar to its measured position.
    m_pBar->Create(nullptr, L"Vertical Progress Bar", WS_CHILD | WS_VISIBLE,
                   RECT{71, section.y + 115, 117, section.y + 269}, this, kBar);
}

void CViewContentsChild_GEN_UAC::LayoutSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    // No minimum content width: the buttons keep to the client's edge.
    RECT client;
    GetClientRect(&client);
    const int r = client.right - 1;
    if (m_pHelp && m_pHelp->GetSafeHwnd())
        m_pHelp->MoveWindow(r - 53, section.y + 13, feature_header::kHelpWidth, feature_header::kButtonHeight, TRUE);
    if (m_pDefault && m_pDefault->GetSafeHwnd())
        m_pDefault->MoveWindow(r - m_nDefaultWidth - 31, section.y + 13, m_nDefaultWidth,
                               feature_header::kButtonHeight, TRUE);
}

LRESULT CViewContentsChild_GEN_UAC::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kit8::kVerticalBarChanged) {
        // Level 0, which SetUacBar posts when no level is known, is dropped here. The message is
        // finished either way and does not reach the base class.
        if (lParam > 0) GetController()->OnMsg(m_hWnd, message, wParam, lParam);
        return 0;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_GEN_UAC::Controller_ContentsChild_GEN_UAC(View* view)
    : Controller_ContentsChild_Feature(view) {
    Set("UAC_LEVEL", 0);
    Set("GEN_UAC_UPDATE", 0);
}

LRESULT Controller_ContentsChild_GEN_UAC::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: ReadUacLevel(); break;
    case CViewContents_BaseDlg::kShown:
        // The level is read again on each showing, so a change made outside this page appears;
        // hiding needs no work.
        if (wParam != 0) ReadUacLevel();
        break;
    case kit8::kVerticalBarChanged: ApplyUacLevel(static_cast<int>(lParam)); break;
    case kit8::kButtonClicked:
        if (wParam == kHelp) {
            ShowHelp(kHelp);
        } else if (wParam == kDefault) {
            CWnd* button = Page()->GetDlgItem(kDefault);
            // Disabled while the defaults are restored and enabled again afterwards. The pointer
            // is tested both times because GetDlgItem gives null when the control does not exist.
            if (button) button->EnableWindow(FALSE);
            RestoreUacDefaults();
            if (button) button->EnableWindow(TRUE);
        }
        break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_GEN_UAC::ReadUacLevel() {
    // The fallback 0 lies outside the bar's range, so after a failed read the texts stay as they
    // were and ApplyUacLevel accepts any of the four levels as a change.
    Set("UAC_LEVEL", ReadResult(L"CmdUAC::GetLevel", 0));
    UpdateUacTexts();
}

void Controller_ContentsChild_GEN_UAC::UpdateUacTexts() {
    const int level = Key("UAC_LEVEL");
    Page()->SetUacBar(level);
    Page()->ShowUacTexts(level);
}

void Controller_ContentsChild_GEN_UAC::ApplyUacLevel(int level) {
    // Only the bar's four levels are sent.
    if (level < 1 || level > 4 || level == Key("UAC_LEVEL")) return;
    OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdUAC::SetLevel");
    if (command) {
        OVELAPI_SetParamValue(command, 0, level);
        OVELAPI_PushCommand(command);
        Set("UAC_LEVEL", level);
    }
    // Without the command the level stays: the bar shows it again.
    UpdateUacTexts();
}

void Controller_ContentsChild_GEN_UAC::RestoreUacDefaults() {
    // The key is set to 2 before the bar is refreshed, so the level posted back equals it and no
    // extra SetLevel command follows. If the push fails, the old level is shown again.
    if (Push(L"CmdPageInitialization::OnGenUACPageInitial")) Set("UAC_LEVEL", 2);
    RefreshViewGated("GEN_UAC_UPDATE");
    UpdateUacTexts();
}
