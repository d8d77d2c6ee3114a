/*
 * Shows a number in a child edit, with a caption beside it and an up and a down arrow at the right
 * end. The arrows report to this window, which reads the edit's text, steps the number, keeps the
 * result in m_nValue and posts widgets::kButtonClicked on to the parent with the arrow's id and
 * the new value. The edit is reached through kEditId, so it has to exist before ReadNumber or
 * WriteNumber is used. m_bDisabled switches the background pictures, the caption ink and the
 * edit's colours together.
 */
#include <widgets/edit_box.h>
#include <widgets/language_text.h>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>

#include <cwchar>

using ovelui::BackBuffer;

namespace {

constexpr int kCaptionPixels = 12;
constexpr Gdiplus::ARGB kCaptionArgb = 0xFF000000;
constexpr Gdiplus::ARGB kDisabledCaptionArgb = 0xFFA8A8A8;

// The enabled states share kFill, the colour OnCtlColor gives the edit, so that arrows and edit
// look like one surface; disabled, both turn to kDisabledFill.
void ColourArrow(CEvoButton& arrow) {
    arrow.m_crNormal = arrow.m_crPressed = arrow.m_crHover = arrow.m_crSelected = CArBtnEditBox::kFill;
    arrow.m_crDisabled = CArBtnEditBox::kDisabledFill;
}

}  // namespace

BEGIN_MESSAGE_MAP(CArBtnEditBox, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_ENABLE()
    ON_WM_DESTROY()
    ON_MESSAGE(widgets::kButtonClicked, &CArBtnEditBox::OnArrowClicked)
END_MESSAGE_MAP()

CArBtnEditBox::~CArBtnEditBox() = default;

int CArBtnEditBox::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    m_pLeft = LoadBitmapResource(7328);
    m_pMiddle = LoadBitmapResource(7327);
    m_pRight = LoadBitmapResource(7329);
    m_pLeftDisabled = LoadBitmapResource(7331);
    m_pMiddleDisabled = LoadBitmapResource(7330);
    m_pRightDisabled = LoadBitmapResource(7332);
    m_Font.CreateFont(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    m_Edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 4, 27, 20), this, kEditId);
    // The edit does not copy the font, so m_Font has to live as long as the edit uses it.
    m_Edit.SetFont(&m_Font);
    WriteNumber(m_nValue);

    CRect client;
    GetClientRect(&client);
    // Placed from the right edge as it is at creation: in a client 150 wide both arrows span x 130
    // to 142, one from y 4 to 11 and the other from 14 to 21. The message map has no WM_SIZE
    // entry, so a later resize leaves them there.
    m_pUpButton = std::make_unique<CEvoButton>();
    m_pUpButton->Create(nullptr, L"", WS_CHILD | WS_VISIBLE,
                        CRect(client.right - 20, client.top + 4, client.right - 8, client.top + 11), this, kUpId);
    m_pUpButton->SetImages(7334, 7336, 7335, 7333, 0);
    ColourArrow(*m_pUpButton);
    m_pDownButton = std::make_unique<CEvoButton>();
    m_pDownButton->Create(nullptr, L"", WS_CHILD | WS_VISIBLE,
                          CRect(client.right - 20, client.top + 14, client.right - 8, client.top + 21), this,
                          kDownId);
    m_pDownButton->SetImages(7338, 7340, 7339, 7337, 0);
    ColourArrow(*m_pDownButton);
    return 0;
}

// Text that is empty or not a number reads as 0, and with the null success pointer that cannot be
// told from a real 0.
int CArBtnEditBox::ReadNumber() const {
    return static_cast<int>(::GetDlgItemInt(m_hWnd, kEditId, nullptr, TRUE));
}

// The cast keeps the bits and TRUE has them read as signed, so -1 travels as 0xFFFFFFFF and is
// shown as -1.
void CArBtnEditBox::WriteNumber(int number) { ::SetDlgItemInt(m_hWnd, kEditId, static_cast<UINT>(number), TRUE); }

void CArBtnEditBox::OnPaint() {
    PAINTSTRUCT ps;
    HDC target = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        BackBuffer buffer(target, client.right, client.bottom);
        if (buffer.ok()) {
            buffer.Fill(client, RGB(255, 255, 255));
            {
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
                g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
                if (m_bDisabled)
                    DrawThreePartImage(g, m_pLeftDisabled.get(), m_pMiddleDisabled.get(), m_pRightDisabled.get(),
                                       client.left, client.top, client.right);
                else
                    DrawThreePartImage(g, m_pLeft.get(), m_pMiddle.get(), m_pRight.get(), client.left, client.top,
                                       client.right);
                const CString caption = widgets::LanguageText(L"S_SCREEN_SS_MIN");
                Gdiplus::Font font = ovelui::PixelFont(L"Segoe UI", static_cast<Gdiplus::REAL>(kCaptionPixels),
                                                       Gdiplus::FontStyleRegular);
                Gdiplus::SolidBrush ink(Gdiplus::Color(m_bDisabled ? kDisabledCaptionArgb : kCaptionArgb));
                Gdiplus::StringFormat format;
                format.SetAlignment(Gdiplus::StringAlignmentNear);
                g.DrawString(ovelui::DrawnText(caption, caption.GetLength()).c_str(), -1, &font,
                             Gdiplus::RectF(static_cast<Gdiplus::REAL>(client.left + 32),
                                            static_cast<Gdiplus::REAL>(client.top + 2), 110, 20),
                             &format, &ink);
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

HBRUSH CArBtnEditBox::OnCtlColor(CDC* dc, CWnd* child, UINT kind) {
    if (!child || child->m_hWnd != m_Edit.m_hWnd) return CWnd::OnCtlColor(dc, child, kind);
    ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
    if (m_bDisabled) {
        ::SetTextColor(dc->GetSafeHdc(), kDisabledInk);
        // Made on first use and kept in a member, because the system paints with the brush after
        // this handler has returned.
        if (!m_DisabledBrush) m_DisabledBrush.reset(::CreateSolidBrush(kDisabledFill));
        return m_DisabledBrush.get();
    }
    ::SetTextColor(dc->GetSafeHdc(), RGB(0, 0, 0));
    if (!m_FillBrush) m_FillBrush.reset(::CreateSolidBrush(kFill));
    return m_FillBrush.get();
}

LRESULT CArBtnEditBox::OnArrowClicked(WPARAM id, LPARAM) {
    if (id != kUpId && id != kDownId) return 0;
    SetFocus();
    // The text is the starting point, so a typed number counts. From 5, up gives 6 and down gives
    // 4; down from 2 writes 1, and the down arrow does not report a value below 1.
    const int number = ReadNumber();
    if (id == kUpId) {
        m_nValue = number + 1;
        WriteNumber(m_nValue);
    } else if (number < 2) {
        m_nValue = 1;  // the edit keeps its text
    } else {
        m_nValue = number - 1;
        WriteNumber(m_nValue);
    }
    ::PostMessageW(::GetParent(m_hWnd), widgets::kButtonClicked, id, static_cast<LPARAM>(m_nValue));
    return 0;
}

void CArBtnEditBox::OnEnable(BOOL enable) {
    Default();
    if (m_pUpButton && m_pUpButton->m_hWnd) m_pUpButton->EnableWindow(enable);
    if (m_pDownButton && m_pDownButton->m_hWnd) m_pDownButton->EnableWindow(enable);
    // Has to change before the repaints are handled, since OnPaint and OnCtlColor read it. The
    // edit is invalidated separately because it asks this window for its colours when it is drawn.
    m_bDisabled = enable ? 0 : 1;
    Invalidate(FALSE);
    if (m_Edit.m_hWnd) m_Edit.Invalidate(TRUE);
}

void CArBtnEditBox::OnDestroy() {
    m_FillBrush.reset();
    m_DisabledBrush.reset();
    Default();
}
