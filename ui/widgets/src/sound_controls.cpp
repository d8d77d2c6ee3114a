/*
 * Builds two sound panels: a grid of preset buttons, where a click selects one and clears the
 * rest, and a slider with two captions for the 3D mode. Both panels take messages from their child
 * controls and post them on to their own parent. For the grid, BuildLevelTables has to run before
 * CreatePresetButtons, which reads the picture ids from its tables; OnCreate calls neither and
 * only loads the background.
 */
#include <widgets/sound_controls.h>
#include <widgets/language_text.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

namespace {

// A cell without a caption gives an empty string, not null, so the caller can test its first
// character.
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

}  // namespace

// ---------------------------------------------------------------- preset pad

BEGIN_MESSAGE_MAP(CArAdvancedSoundWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_MESSAGE(widgets::kButtonClicked, &CArAdvancedSoundWnd::OnCellClicked)
END_MESSAGE_MAP()

CArAdvancedSoundWnd::~CArAdvancedSoundWnd() {
    // The windows are destroyed while their button objects still exist; only then are the objects
    // freed.
    for (auto& cell : m_Levels)
        if (cell->m_hWnd) cell->DestroyWindow();
    m_Levels.clear();
}

// Cell 5 gives 7422 and cell 6 gives 7427, a gap of 5 where other neighbours are 4 apart.
UINT CArAdvancedSoundWnd::NormalImageOf(int cell) noexcept {
    // The ids skip two after the sixth cell.
    return cell <= 5 ? 7402 + 4 * cell : 7403 + 4 * cell;
}

// Cells are numbered along the rows: with 5 columns, cell 12 would be in column 2 of row 2, both
// counted from 0.
CRect CArAdvancedSoundWnd::CellRect(int cell) noexcept {
    const int left = kGridLeft + kCellSize * (cell % kColumns), top = kGridTop + kCellSize * (cell / kColumns);
    return CRect(left, top, left + kCellSize, top + kCellSize);
}

// Appends without clearing, so a second run would add another set behind the first.
void CArAdvancedSoundWnd::BuildLevelTables() {
    for (int cell = 0; cell < kCells; ++cell) {
        const UINT normal = NormalImageOf(cell);
        m_NormalIds.push_back(normal);
        m_HoverIds.push_back(normal + 1);
        m_PressedIds.push_back(normal + 2);
    }
}

void CArAdvancedSoundWnd::CreatePresetButtons() {
    for (int cell = 0; cell < kCells; ++cell) {
        auto button = std::make_unique<CEvoTextButton>();
        // The pad is the parent, so its own window must exist by now. The control id is what
        // OnCellClicked later matches.
        button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CellRect(cell), this, kFirstCellId + cell);
        // A cell beyond the end of a table gets id 0 instead of a read outside it.
        const auto id = [&](const std::vector<UINT>& ids) { return static_cast<size_t>(cell) < ids.size() ? ids[cell] : 0u; };
        // The pressed picture also shows the selected cell.
        button->SetImages(id(m_NormalIds), id(m_PressedIds), id(m_HoverIds), 0, id(m_PressedIds));
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
            kCellFill;
        if (button->m_hWnd) button->Invalidate(FALSE);
        button->m_nTextPlacement = CEvoTextButton::kInRectangle;
        button->SetFont(L"Segoe UI", 10, TRUE);
        button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
            button->m_crTextSelected = RGB(255, 255, 255);
        if (*CaptionOf(cell)) button->SetWindowText(CaptionOf(cell));
        button->ShowWindow(SW_SHOW);
        m_Levels.push_back(std::move(button));
    }
}

// The pointers are borrowed: m_Levels keeps ownership, so they must not outlive the pad or be
// deleted by the caller.
std::vector<CEvoTextButton*> CArAdvancedSoundWnd::GetLevels() const {
    std::vector<CEvoTextButton*> levels;
    for (const auto& cell : m_Levels) levels.push_back(cell.get());
    return levels;
}

int CArAdvancedSoundWnd::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    m_pBackground = LoadBitmapResource(kBackgroundImage);
    return 0;
}

void CArAdvancedSoundWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (Gdiplus::Image* background = m_pBackground.get()) {
        Gdiplus::Graphics g(dc);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        ovelui::DrawStretched(g, background, Gdiplus::Rect(0, 0, 416, 270));
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CArAdvancedSoundWnd::OnCellClicked(WPARAM id, LPARAM) {
    bool known = false;
    // Checked in a pass of its own, so an unknown id leaves the present selection alone instead of
    // clearing it.
    for (const auto& cell : m_Levels) known = known || static_cast<WPARAM>(cell->GetDlgCtrlID()) == id;
    if (!known) return 0;
    for (const auto& cell : m_Levels) {
        if (static_cast<WPARAM>(cell->GetDlgCtrlID()) == id) {
            // The parent receives the id of the cell, not that of the pad, and so learns which
            // preset was chosen.
            cell->SetSelected(TRUE);
            ::PostMessageW(::GetParent(m_hWnd), widgets::kButtonClicked, id, 0);
        } else {
            cell->SetSelected(FALSE);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- 3D switch

BEGIN_MESSAGE_MAP(CArSound3DWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_MESSAGE(widgets::kVerticalBarChanged, &CArSound3DWnd::OnSliderChanged)
END_MESSAGE_MAP()

CArSound3DWnd::~CArSound3DWnd() = default;

int CArSound3DWnd::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    CRect client;
    GetClientRect(&client);
    m_pBackground = LoadBitmapResource(kBackgroundImage);
    m_pSlider = std::make_unique<CArVerticalProgressBar>(1);
    m_pSlider->Create(nullptr, L"Vertical Progress Bar", WS_CHILD | WS_VISIBLE,
                      CRect(client.left + 60, client.top + 7, client.left + 103, client.top + 107), this, kSliderId);
    m_pSlider->SetBitmapImages(kTrackImage, kFillImage);
    return 0;
}

void CArSound3DWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    {
        // The block destroys the GDI+ objects before EndPaint releases the DC they draw on.
        Gdiplus::Graphics g(dc);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        if (Gdiplus::Image* background = m_pBackground.get()) g.DrawImage(background, 0, 0);
        Gdiplus::Font font = ovelui::PixelFont(L"Segoe UI", 13, Gdiplus::FontStyleBold);
        Gdiplus::SolidBrush ink{Gdiplus::Color(kCaptionArgb)};
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        // The captions stand to the right of the slider, near its two ends: the first box starts 7
        // pixels down, level with the slider's top, and the second at 89, with the slider ending
        // at 107.
        Gdiplus::RectF box(static_cast<Gdiplus::REAL>(client.left + 110), static_cast<Gdiplus::REAL>(client.top + 7), 140,
                           35);
        const CString upper = widgets::LanguageText(L"S_SOUND_3D_MODE3");
        g.DrawString(ovelui::DrawnText(upper, upper.GetLength()).c_str(), -1, &font, box, &format, &ink);
        box.Y += 82;
        const CString lower = widgets::LanguageText(L"S_SOUND_3D_MODE1");
        g.DrawString(ovelui::DrawnText(lower, lower.GetLength()).c_str(), -1, &font, box, &format, &ink);
    }
    ::EndPaint(m_hWnd, &ps);
}

// Passes the value on unchanged but replaces the slider's id with this window's own, so the parent
// sees the whole panel as one control.
LRESULT CArSound3DWnd::OnSliderChanged(WPARAM, LPARAM value) {
    ::PostMessageW(::GetParent(m_hWnd), widgets::kVerticalBarChanged, static_cast<WPARAM>(GetDlgCtrlID()), value);
    return 0;
}
