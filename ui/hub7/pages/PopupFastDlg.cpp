#include "PopupFastDlg.h"

#include "PopupSpeedBootDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <ovel/unique_handle.h>
#include <ovelapi/ovelapi.h>
#include <widgets/kit.h>
#include <widgets/text_buttons.h>
#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <cstdio>

namespace {

constexpr UINT kButtonClick = 100000;
constexpr UINT kSwitchChange = 100001;

using pagetext::Box;
using pagetext::PageFontFamily;

void DrawText(Gdiplus::Graphics& g, const Gdiplus::FontFamily& family, const CString& text, float size,
              Gdiplus::FontStyle style, const Gdiplus::RectF& box, Gdiplus::ARGB ink) {
    Gdiplus::Font font(&family, size, style, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush brush{Gdiplus::Color{ink}};
    g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &brush);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPopupFastDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPopupFastDlg::CPopupFastDlg(Model* model) : CDialog(kTemplate, nullptr), View(model) { Initialize(); }

CPopupFastDlg::~CPopupFastDlg() {
    for (CWnd* w : std::initializer_list<CWnd*>{m_pBiosSwitch.get(), m_pAnimationSwitch.get(), m_pBootItems.get(),
                                                 m_pOk.get()})
        if (w && w->m_hWnd) w->DestroyWindow();
    if (m_hWnd) DestroyWindow();
}

Controller* CPopupFastDlg::CreateController() { return new Controller_PopupFastDlg(this); }

int CPopupFastDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

BOOL CPopupFastDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

void CPopupFastDlg::BuildControls() {
    const bool bios = HasBios();
    const int height = bios ? kHeight : kHeightWithoutBios;
    if (CWnd* main = AfxGetMainWnd()) {
        RECT rc;
        main->GetWindowRect(&rc);
        const int cx = (rc.left + rc.right) / 2;
        const int cy = (rc.top + rc.bottom) / 2;
        MoveWindow(cx - 233, cy - (bios ? 204 : 185), kWidth, height);
    }
    RECT client;
    GetClientRect(&client);

    auto makeSwitch = [this](std::unique_ptr<CSlideButton>& slot, UINT id, int top) {
        slot = std::make_unique<CSlideButton>();
        slot->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(72, top, 152, top + 34), this, id);
    };
    if (bios) makeSwitch(m_pBiosSwitch, kBiosSwitch, 110);
    makeSwitch(m_pAnimationSwitch, kAnimationSwitch, bios ? 213 : 104);

    const int itemsTop = bios ? 322 : 213;
    m_pBootItems = std::make_unique<CEvoTextButton>();
    CEvoTextButton* items = m_pBootItems.get();
    items->Create(nullptr, LoadLanguageString(L"S_SCREEN_SS_SETTING"), WS_CHILD | WS_VISIBLE,
                  CRect(40, itemsTop, 157, itemsTop + 31), this, kBootItemsButton);
    items->SetImages(7214, 7216, 7215, 7213, 0);
    items->m_nImageLayout = CEvoButton::kStretch;
    items->m_crNormal = items->m_crPressed = items->m_crHover = items->m_crDisabled = items->m_crSelected =
        RGB(235, 240, 242);
    items->m_crTextNormal = items->m_crTextPressed = items->m_crTextHover = items->m_crTextDisabled =
        items->m_crTextSelected = RGB(255, 255, 255);
    items->SetFont(L"Segoe UI", 13, TRUE);
    items->m_nTextPlacement = CEvoTextButton::kInRectangle;
    items->m_rcText = Gdiplus::RectF(0.0f, 0.0f, 115.0f, 29.0f);
    items->m_nAlignment = Gdiplus::StringAlignmentCenter;
    items->ShowWindow(SW_SHOW);

    m_pOk = std::make_unique<CEvoTextButton>();
    CEvoTextButton* ok = m_pOk.get();
    ok->Create(nullptr, LoadLanguageString(L"S_COMMON_BTN_OK"), WS_CHILD | WS_VISIBLE,
               CRect(client.right - 100, client.bottom - 38, client.right, client.bottom), this, kOkButton);
    ok->SetBitmapImages(7166, 7167, 7166, 7165, 0);
    ok->m_nImageLayout = CEvoButton::kThreePart;
    ok->m_crTextNormal = ok->m_crTextHover = ok->m_crTextSelected = RGB(100, 100, 100);
    ok->m_crTextPressed = RGB(65, 65, 65);
    ok->m_crTextDisabled = RGB(168, 168, 168);
    ok->SetFont(L"Segoe UI", 15, TRUE);
    ok->m_nTextPlacement = CEvoTextButton::kInRectangle;
    ok->m_rcText = Gdiplus::RectF(0, 0, 0, 0);  // none set: the whole button
    ok->m_nAlignment = Gdiplus::StringAlignmentCenter;
    ok->ShowWindow(SW_SHOW);

    m_pTitleIcon = LoadPngImage(7208);
    m_pSeparatorLeft = LoadPngImage(7069);
    m_pSeparatorMiddle = LoadPngImage(7068);
    m_pSeparatorRight = LoadPngImage(7070);
    m_pBarLeft = LoadPngImage(7201);
    m_pBarMiddle = LoadPngImage(7200);
    m_pBarRight = LoadPngImage(7203);

    ShowWindow(SW_SHOW);
    m_Shadow.Create(m_hWnd);
    m_Shadow.SetSize(15);
    m_Shadow.SetSharpness(14);
    m_Shadow.SetDarkness(80);
    m_Shadow.SetPosition(0, 0);
    m_Shadow.SetColor(RGB(0, 0, 0));
    m_Shadow.OnParentSize(m_hWnd, SIZE_RESTORED, MAKELPARAM(kWidth, height));

    const UINT shapeId = bios ? kRegionBitmap : kRegionBitmapWithoutBios;
    if (const ovel::UniqueBitmap shape{static_cast<HBITMAP>(::LoadImageW(
            AfxGetResourceHandle(), MAKEINTRESOURCEW(shapeId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))}) {
        ovel::UniqueRegion region(BitmapToRegion(shape.get()));
        if (region && SetWindowRgn(region.get(), TRUE)) region.release();  // owned by the window once set
    }
}

void CPopupFastDlg::SetSwitchesFromModel() {
    const int bios = Key("FASTBIOSMODE");
    if (m_pBiosSwitch && (bios == 0 || bios == 1)) m_pBiosSwitch->SetCheck(bios);
    if (m_pAnimationSwitch) m_pAnimationSwitch->SetCheck(Key("FASTWINANIMODE") != 0 ? 1 : 0);
}

LRESULT CPopupFastDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Controller* controller = GetController();
    // Enter, Escape and the system's close request leave the popup open.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return 0;
    if (message == WM_CLOSE) return 0;
    if (message == widgets::kSlideSwitchChanged) {
        wchar_t line[96];
        std::swprintf(line, 96, L"Slide Butotn Change Res : [%d], On [%d}", static_cast<int>(lParam),
                      static_cast<int>(wParam));
        ::OutputDebugStringW(line);
        if (controller) controller->OnMsg(m_hWnd, kSwitchChange, wParam, lParam);
        return 0;
    }
    if (message == widgets::kButtonClicked) {
        if (controller) controller->OnMsg(m_hWnd, kButtonClick, wParam, lParam);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPopupFastDlg::DrawSeparator(Gdiplus::Graphics& g, int y, int width) {
    Gdiplus::Image* leftEnd = m_pSeparatorLeft.get();
    Gdiplus::Image* middle = m_pSeparatorMiddle.get();
    Gdiplus::Image* rightEnd = m_pSeparatorRight.get();
    if (!leftEnd || !middle || !rightEnd) return;
    const INT left = static_cast<INT>(leftEnd->GetWidth());
    const INT right = static_cast<INT>(rightEnd->GetWidth());
    ovelui::DrawStretched(g, leftEnd, Gdiplus::Rect(0, y, left, static_cast<INT>(leftEnd->GetHeight())));
    ovelui::DrawStretched(g, middle, Gdiplus::Rect(left, y, width - 2 * left, static_cast<INT>(middle->GetHeight())));
    ovelui::DrawStretched(g, rightEnd, Gdiplus::Rect(width - right, y, right, static_cast<INT>(rightEnd->GetHeight())));
}

void CPopupFastDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    // Released after the paint ends, in reverse order.
    const ovel::UniqueMemoryDc buffer(::CreateCompatibleDC(screen));
    const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, w, h));
    const HDC memory = buffer.get();
    const ovel::SelectGuard selected(memory, bitmap.get());
    {
        Gdiplus::Graphics g(memory);
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        Gdiplus::SolidBrush white{Gdiplus::Color{0xFFFFFFFF}};
        g.FillRectangle(&white, 0, 0, w, h);
        ovelui::DrawStretched(g, m_pTitleIcon.get(), Gdiplus::Rect(18, 13, 38, 24));
        DrawSeparator(g, 42, w);
        const auto family = PageFontFamily();
        DrawText(g, *family, LoadLanguageString(L"S_GEN_FASTBOOT"), 14, Gdiplus::FontStyleBold,
                 Box(63, 15, w - 61, 27), 0xFF505050);
        const Gdiplus::ARGB grey = 0xFF969696;
        auto onOff = [&](int y) {
            DrawText(g, *family, L"OFF", 15, Gdiplus::FontStyleBold, Box(35, y, 35, 34), 0xFF747474);
            DrawText(g, *family, L"ON", 15, Gdiplus::FontStyleBold, Box(155, y, 35, 34), 0xFF82E100);
        };
        if (HasBios()) {
            DrawText(g, *family, LoadLanguageString(L"S_GER_FAST_BIOS"), 12, Gdiplus::FontStyleRegular,
                     Box(20, 47, w - 40, 70), grey);
            onOff(116);
            DrawSeparator(g, 157, w);
            DrawText(g, *family, LoadLanguageString(L"S_GER_FAST_WINANI"), 12, Gdiplus::FontStyleRegular,
                     Box(20, 162, w - 40, 70), grey);
            onOff(219);
            DrawSeparator(g, 260, w);
            DrawText(g, *family, LoadLanguageString(L"S_GEN_BOOT_DESC3"), 12, Gdiplus::FontStyleRegular,
                     Box(20, 265, w - 40, 70), grey);
        } else {
            DrawText(g, *family, LoadLanguageString(L"S_GER_FAST_WINANI"), 12, Gdiplus::FontStyleRegular,
                     Box(20, 47, w - 40, 70), grey);
            onOff(110);
            DrawSeparator(g, 151, w);
            DrawText(g, *family, LoadLanguageString(L"S_GEN_BOOT_DESC3"), 12, Gdiplus::FontStyleRegular,
                     Box(20, 156, w - 40, 70), grey);
        }
        DrawThreePartImage(g, m_pBarLeft.get(), m_pBarMiddle.get(), m_pBarRight.get(), 0, h - 39, w);
    }
    ::BitBlt(screen, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- controller

LRESULT Controller_PopupFastDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case WM_INITDIALOG:
            m_pPopup->BuildControls();
            m_pPopup->SetSwitchesFromModel();
            break;
        case kButtonClick:
            if (wParam == CPopupFastDlg::kBootItemsButton) RunBootItemsPopup();
            if (wParam == CPopupFastDlg::kOkButton) m_pPopup->EndWith(IDOK);
            break;
        case kSwitchChange:
            if (lParam != 0 && lParam != 1) break;
            if (wParam == CPopupFastDlg::kBiosSwitch) SetMode(L"CmdFastBoot::OnSetFastBiosMode", "FASTBIOSMODE", lParam);
            if (wParam == CPopupFastDlg::kAnimationSwitch)
                SetMode(L"CmdFastBoot::OnSetFastWinAniMode", "FASTWINANIMODE", lParam);
            break;
        default: break;
    }
    return 0;
}

void Controller_PopupFastDlg::SetMode(const wchar_t* command, const char* key, LPARAM state) {
    if (const OVELAPI_HANDLE set = OVELAPI_GetCommand(command)) {
        OVELAPI_SetParamValue(set, 0, static_cast<int>(state));
        OVELAPI_PushCommand(set);
    }
    if (Model* model = GetModel()) model->SetValue(key, static_cast<int>(state));
}

void Controller_PopupFastDlg::RunBootItemsPopup() {
    Model model;
    CPopupSpeedBootDlg popup(m_pPopup, &model);
    popup.DoModal();
}
