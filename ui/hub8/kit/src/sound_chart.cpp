/*
 * Shows a sound setting as a chart picture under a grid of buttons, five to a row, with one check
 * button and two text labels beneath. BuildLevelTables has to run before CreatePresetButtons,
 * which takes picture ids from its tables and sets no pictures on a button they do not cover. A
 * click reaches OnChildClicked as a message carrying the control id; it updates the selection or
 * the check and posts the same message to the parent window. The labels are not child windows:
 * OnPaint draws them, mirrored when the layout reads right to left.
 */
#include <kit8/sound_chart.h>

#include <kit8/module_look.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

namespace kit8 {

namespace {

// Cells count row by row, so the captions sit in the middle of the top row (2), at the left,
// centre and right of the third (10, 12, 14) and in the middle of the fifth (22).
const wchar_t* CaptionOf(int cell) {
    switch (cell) {
    case 2: return L"Treble";
    case 10: return L"Scene";
    case 12: return L"Normal";
    case 14: return L"Voice";
    case 22: return L"Bass";
    default: return L"";
    }
}

// The text in a box of its measured size whose near edge is `inset` from
// the left, or from the right when the layout reads right to left.
void DrawLabel(Gdiplus::Graphics& g, const std::wstring& text, int size, int measure_size, Gdiplus::ARGB colour,
               Gdiplus::REAL measure_width, int inset, int y, int client_width) {
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    const bool mirrored = RightToLeftLayout() == 1;
    if (mirrored) ovelui::SetRightToLeft(format);
    Gdiplus::Font measure_font =
        ovelui::PixelFont(UiFontFace().c_str(), static_cast<Gdiplus::REAL>(measure_size), Gdiplus::FontStyleRegular);
    Gdiplus::RectF measured;
    // Measured in the font of measure_size but drawn in that of size, so a label with 12 and 13
    // gets a box slightly larger than its text needs. The length is -1 because the string handed
    // over is DrawnText's result, which ends at its own terminator.
    g.MeasureString(ovelui::DrawnText(text.c_str(), static_cast<INT>(text.size())).c_str(), -1, &measure_font,
                    Gdiplus::RectF(0, 0, measure_width, 140), &format, &measured);
    // Mirrored, the box's right edge lies inset pixels from the right: with a client width of 449,
    // an inset of 87 and a measured width of 100, x is 449 - 187 = 262.
    const Gdiplus::REAL x =
        mirrored ? static_cast<Gdiplus::REAL>(client_width) - (static_cast<Gdiplus::REAL>(inset) + measured.Width)
                 : static_cast<Gdiplus::REAL>(inset);
    Gdiplus::Font font =
        ovelui::PixelFont(UiFontFace().c_str(), static_cast<Gdiplus::REAL>(size), Gdiplus::FontStyleRegular);
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    g.DrawString(ovelui::DrawnText(text.c_str(), static_cast<INT>(text.size())).c_str(), -1, &font,
                 Gdiplus::RectF(x, static_cast<Gdiplus::REAL>(y), measured.Width, measured.Height), &format, &brush);
}

}  // namespace

BEGIN_MESSAGE_MAP(CArAdvancedSoundWnd, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(kButtonClicked, &CArAdvancedSoundWnd::OnChildClicked)
END_MESSAGE_MAP()

CArAdvancedSoundWnd::CArAdvancedSoundWnd() : m_chart(LoadStreamPicture(kChartPicture)) {}

CArAdvancedSoundWnd::~CArAdvancedSoundWnd() {
    for (auto& button : m_presetButtons)
        if (button->m_hWnd) button->DestroyWindow();
    if (m_ambienceButton && m_ambienceButton->m_hWnd) m_ambienceButton->DestroyWindow();
}

// Cell 5 gets 7402 + 20 = 7422 and cell 6 gets 7403 + 24 = 7427, so the ids skip a step between
// them. The ids are appended, so a second run would lengthen the tables.
void CArAdvancedSoundWnd::BuildLevelTables() {
    for (int cell = 0; cell < kCells; ++cell) {
        // The pictures run 7402 ... 7422, then 7427 ... 7499, four ids a cell.
        const UINT base = (cell <= 5 ? 7402u : 7403u) + 4u * static_cast<UINT>(cell);
        m_normalIds.push_back(base);
        m_hoverIds.push_back(base + 1);
        m_pressedIds.push_back(base + 2);
    }
}

void CArAdvancedSoundWnd::CreatePresetButtons() {
    for (int cell = 0; cell < kCells; ++cell) {
        const int row = cell / 5, column = cell % 5;
        auto button = std::make_unique<CEvoTextButton>();
        const RECT where = {103 + kCellSize * column, 15 + kCellSize * row, 151 + kCellSize * column,
                            63 + kCellSize * row};
        // A button that can't be created is skipped, so a position in m_presetButtons need not
        // equal the cell; the control id still does give the cell.
        if (!button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, where, this, kFirstPresetId + cell)) continue;
        const size_t i = static_cast<size_t>(cell);
        // No picture is given for the disabled state, and a selected button looks like a pressed
        // one.
        if (i < m_normalIds.size())
            button->SetImages(m_normalIds[i], m_pressedIds[i], m_hoverIds[i], 0, m_pressedIds[i]);
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
            0xFFF3DB;
        button->m_nLayout = CEvoTextButton::kInBox;
        button->SetFont(L"Segoe UI", 10, TRUE);
        button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
            button->m_crTextSelected = RGB(255, 255, 255);
        button->SetWindowText(CaptionOf(cell));
        button->ShowWindow(SW_SHOW);
        m_presetButtons.push_back(std::move(button));
    }
    auto check = std::make_unique<CEvoCheckButton>();
    if (check->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{60, 270, 79, 289}, this, kAmbienceId)) {
        // The ids come in pairs, checked then unchecked, for normal, pressed, hover and disabled.
        check->SetImages(8376, 8372, 8379, 8375, 8378, 8374, 8377, 8373);
        check->m_crNormal = check->m_crPressed = check->m_crHover = check->m_crDisabled = check->m_crSelected =
            0xFFFFFF;
        check->m_bChecked = FALSE;
        check->ShowWindow(SW_SHOW);
        m_ambienceButton = std::move(check);
    }
}

std::vector<CEvoTextButton*> CArAdvancedSoundWnd::GetPresetButtons() const {
    std::vector<CEvoTextButton*> buttons;
    for (const auto& button : m_presetButtons) buttons.push_back(button.get());
    return buttons;
}

LRESULT CArAdvancedSoundWnd::OnChildClicked(WPARAM id, LPARAM) {
    HWND parent = ::GetParent(m_hWnd);
    if (id == kAmbienceId && m_ambienceButton) {
        // The check flips before the notice is posted, so the parent finds the new value; the
        // button does not repaint itself on a click, hence the Invalidate.
        m_ambienceButton->m_bChecked = !m_ambienceButton->m_bChecked;
        m_ambienceButton->Invalidate(FALSE);
        if (parent) ::PostMessageW(parent, kButtonClicked, kAmbienceId, 0);
        return 0;
    }
    CEvoTextButton* chosen = nullptr;
    for (const auto& button : m_presetButtons)
        if (static_cast<WPARAM>(button->GetDlgCtrlID()) == id) chosen = button.get();
    if (!chosen) return 0;
    chosen->SetSelected(TRUE);
    if (parent) ::PostMessageW(parent, kButtonClicked, id, 0);
    for (const auto& button : m_presetButtons)
        if (button.get() != chosen) button->SetSelected(FALSE);
    return 0;
}

void CArAdvancedSoundWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // The inner block ends the Graphics object before EndPaint releases the device context it
        // draws on.
        Gdiplus::Graphics g(dc);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
        g.FillRectangle(&white, Gdiplus::Rect(0, 0, client.right, client.bottom));
        if (m_chart.get()) ovelui::DrawStretched(g, m_chart.get(), Gdiplus::Rect(0, 0, 449, 327));
        DrawLabel(g, LanguageText(L"S_SOUND_AMBIENCE"), 13, 13, 0xFF222222, 300, 87, 271, client.right);
        DrawLabel(g, LanguageText(L"S_SOUND_AMBIENCE_DESC"), 12, 13, 0xFF666666, 350, 87, 297, client.right);
    }
    ::EndPaint(m_hWnd, &ps);
}

}  // namespace kit8
