/*
 * Shows a message box with OK and Cancel whose content depends on m_nMode, which has to be set
 * before the dialog is initialised. OnInitDialog() loads the frame images and places the buttons
 * by the client size, OnPaint() composes the picture off screen, and clicks arrive in
 * OnButtonClicked(). In battery mode a tick box is added; its state is held in m_bNeverAsk and
 * written when the dialog closes, after OK and Cancel alike. OK also starts the main program
 * unless the mode is kNoMessage.
 */
#include "PopupMessageDlg.h"

#include "resource.h"

#include <hwfeat/HwFeat.h>
#include <ovel/module_path.h>
#include <ovel/tools/language_text.h>
#include <ovel/unique_handle.h>
#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <memory>

namespace {

using ovel::tools::ImagePtr;

constexpr wchar_t kMainProgram[] = L"OvelSettings.exe";
constexpr wchar_t kTitle[] = L"QVDMessageBox";

// These paths count from the current folder, not from the program's own, so the process has to run
// in a folder beside "res".
constexpr wchar_t kCheckNormal[] = L"..\\res\\check_box_normal.png";
constexpr wchar_t kCheckPressed[] = L"..\\res\\check_box_press.png";
constexpr wchar_t kCheckOver[] = L"..\\res\\check_box_over.png";
constexpr wchar_t kCheckChecked[] = L"..\\res\\check_box_check.png";
constexpr wchar_t kCheckCheckedOver[] = L"..\\res\\check_box_check_over.png";
constexpr wchar_t kWarningIcon[] = L"..\\res\\warning_icon.png";

// Copied into a string of its own while the loaded text still exists, so callers may keep the
// result.
std::wstring Text(const wchar_t* key) {
    return static_cast<const wchar_t*>(ovel::tools::qvdmessagebox::LoadLanguageText(key));
}

// GDI+ returns an object even for a file it cannot read and reports the failure through its
// status. Such an image becomes null here, which the drawing code skips.
ImagePtr ImageFromFile(const wchar_t* path) {
    ImagePtr image(Gdiplus::Image::FromFile(path));
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

// The face in pixels; GDI+'s sans-serif family when the face is missing.
std::unique_ptr<Gdiplus::Font> MakeFont(const wchar_t* face, float size, INT style) {
    std::unique_ptr<Gdiplus::Font> font;
    {
        Gdiplus::FontFamily family(face);
        if (family.GetLastStatus() == Gdiplus::Ok)
            font = std::make_unique<Gdiplus::Font>(&family, size, style, Gdiplus::UnitPixel);
    }
    // Reached in two cases: the family is missing, or it exists but gives no usable font in this
    // style.
    if (!font || font->GetLastStatus() != Gdiplus::Ok)
        font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size, style, Gdiplus::UnitPixel);
    return font;
}

void DrawText(Gdiplus::Graphics& g, const std::wstring& text, float size, INT style, Gdiplus::ARGB colour,
              const Gdiplus::RectF& box) {
    auto font = MakeFont(L"Segoe UI", size, style);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    // Together with the near alignment this puts text at the left edge and in the vertical middle
    // of its box, so one line of 15 pixels in a box 25 high leaves about 5 above and below.
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    // -1 lets GDI+ count up to the terminating zero, since the string from DrawnText() need not be
    // as long as the one passed in.
    g.DrawString(ovelui::DrawnText(text.c_str(), static_cast<INT>(text.size())).c_str(), -1, font.get(), box, &format,
                 &brush);
}

// Draws at the image's own size in pixels; a null image draws nothing.
void DrawNatural(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y) {
    if (image)
        ovelui::DrawStretched(
            g, image, Gdiplus::Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())));
}

// A missing image counts as 0 wide, so the centre piece of the bottom bar fills its place.
int WidthOf(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetWidth()) : 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CPopupMessageDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(ovel::tools::kButtonClicked, &CPopupMessageDlg::OnButtonClicked)
END_MESSAGE_MAP()

CPopupMessageDlg::CPopupMessageDlg() : CPopup_BaseDlg(IDD_POPUP_MESSAGE, PopupLayout::ForMessageBox()) {}

CPopupMessageDlg::~CPopupMessageDlg() = default;

BOOL CPopupMessageDlg::OnInitDialog() {
    CPopup_BaseDlg::OnInitDialog();
    SetWindowText(kTitle);
    m_pTitleLine = ImageFromFile(L"..\\res\\title_line_1.png");
    m_pBottomLeft = ImageFromFile(L"..\\res\\table_bottom_left.png");
    m_pBottomCenter = ImageFromFile(L"..\\res\\table_bottom_center100.png");
    m_pBottomRight = ImageFromFile(L"..\\res\\table_bottom_right.png");

    RECT client;
    GetClientRect(&client);
    if (m_nMode == kBatteryLifeExtender) {
        // A box of 20 by 20 pixels, starting at the same x of 87 as the message text. Its label is
        // drawn in OnPaint() from x 117, ten pixels to its right, so the two have to be moved
        // together.
        const RECT box{client.left + 87, client.bottom - 80, client.left + 107, client.bottom - 60};
        m_btnCheck.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, box, this, kCheckId);
        m_btnCheck.SetImageFiles(kCheckNormal, kCheckPressed, kCheckOver, nullptr, nullptr);
        m_btnCheck.m_crNormal = m_btnCheck.m_crPressed = m_btnCheck.m_crHover = m_btnCheck.m_crDisabled =
            m_btnCheck.m_crChecked = RGB(255, 255, 255);
        m_btnCheck.ShowWindow(SW_SHOW);
    }

    // The buttons share the bottom strip, 100 pixels each: in a client area 400 wide, OK covers
    // 200 to 300 and Cancel 300 to 400.
    SetupTextButton(m_btnOk, kOkId, RECT{client.right - 200, client.bottom - 38, client.right - 100, client.bottom},
                    L"S_COMMON_BTN_OK");
    m_btnOk.SetBitmapImages(IDB_OK_NORMAL, IDB_OK_PRESSED, IDB_OK_NORMAL, IDB_OK_DISABLED);
    m_btnOk.m_crTextNormal = RGB(255, 255, 255);
    m_btnOk.m_crTextPressed = RGB(193, 222, 180);
    m_btnOk.m_crTextHover = RGB(255, 255, 255);
    m_btnOk.m_crTextDisabled = RGB(230, 230, 230);
    m_btnOk.m_crTextChecked = RGB(255, 255, 255);
    m_btnOk.ShowWindow(SW_SHOW);

    SetupTextButton(m_btnCancel, kCancelId, RECT{client.right - 100, client.bottom - 38, client.right, client.bottom},
                    L"S_COMMON_BTN_CANCEL");
    m_btnCancel.SetBitmapImages(IDB_CANCEL_NORMAL, IDB_CANCEL_PRESSED, IDB_CANCEL_NORMAL, IDB_CANCEL_DISABLED);
    m_btnCancel.m_crTextNormal = RGB(100, 100, 100);
    m_btnCancel.m_crTextPressed = RGB(65, 65, 65);
    m_btnCancel.m_crTextHover = RGB(100, 100, 100);
    m_btnCancel.m_crTextDisabled = RGB(168, 168, 168);
    m_btnCancel.m_crTextChecked = RGB(100, 100, 100);
    m_btnCancel.ShowWindow(SW_SHOW);
    return TRUE;
}

// Holds what both buttons have in common; the caller adds the images and colours afterwards.
void CPopupMessageDlg::SetupTextButton(CEvoTextButton& button, UINT id, const RECT& rect, const wchar_t* textKey) {
    button.Create(nullptr, Text(textKey).c_str(), WS_CHILD | WS_VISIBLE, rect, this, id);
    button.m_nDrawMode = CEvoButton::kThreeSlices;
    button.SetFont(L"Segoe UI", 15, TRUE);
    button.m_bRectText = TRUE;  // no rectangle: centred in the button
    button.m_nAlignment = Gdiplus::StringAlignmentCenter;
}

void CPopupMessageDlg::OnPaint() {
    PAINTSTRUCT ps;
    // Must be matched by EndPaint() on every path, or the window stays invalid and paint messages
    // keep coming. The inner block destroys the graphics object and the buffer first, while the
    // device context is still valid.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        ovelui::BackBuffer buffer(dc, client.right, client.bottom);
        // Without a buffer this paint draws nothing, but still completes.
        if (buffer.ok()) {
            Gdiplus::Graphics g(buffer.dc());
            g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
            g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            // With nearest-neighbour scaling, GDI+ otherwise samples half a pixel off, which
            // shifts the edges of stretched images.
            g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            const int width = client.right - client.left;

            // The background is drawn first and covers the client area, so everything else has to
            // follow it.
            std::unique_ptr<Gdiplus::Bitmap> face(
                Gdiplus::Bitmap::FromResource(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_POPUP_BACKGROUND)));
            if (face && face->GetLastStatus() == Gdiplus::Ok)
                ovelui::DrawStretched(g, face.get(),
                                      Gdiplus::Rect(client.left, client.top, width, client.bottom - client.top));
            if (m_pTitleLine)
                ovelui::DrawStretched(
                    g, m_pTitleLine.get(),
                    Gdiplus::Rect(client.left, client.top + 20, width, static_cast<INT>(m_pTitleLine->GetHeight())));

            // The bar starts one pixel above the buttons, which are 38 high. Its ends keep their
            // width and the centre takes the rest: in a width of 400 with ends of 10 each, it runs
            // from 10 for 380 pixels.
            const int bar = client.bottom - 39;
            const int left_width = WidthOf(m_pBottomLeft.get()), right_width = WidthOf(m_pBottomRight.get());
            DrawNatural(g, m_pBottomLeft.get(), client.left, bar);
            if (m_pBottomCenter)
                ovelui::DrawStretched(g, m_pBottomCenter.get(),
                                      Gdiplus::Rect(client.left + left_width, bar, width - left_width - right_width,
                                                    static_cast<INT>(m_pBottomCenter->GetHeight())));
            DrawNatural(g, m_pBottomRight.get(), client.right - right_width, bar);

            // Read from its file at each paint, unlike the frame images, which are kept from
            // OnInitDialog().
            ImagePtr icon = ImageFromFile(kWarningIcon);
            DrawNatural(g, icon.get(), client.left + 17, client.top + 58);

            // The text boxes count from the top left corner, while the bar and buttons follow the
            // bottom and right edges. A change of the dialog's size therefore moves the latter but
            // not the texts.
            DrawText(g, Text(L"S_COMMON_TITLE"), 15, Gdiplus::FontStyleBold, 0xFF3F3F3F,
                     Gdiplus::RectF(12, 7, 360, 25));
            DrawText(g, m_strMessage, 12, Gdiplus::FontStyleRegular, 0xFF747474, Gdiplus::RectF(87, 45, 280, 107));
            if (m_nMode == kBatteryLifeExtender)
                DrawText(g, Text(L"S_WIRELESS_WIFI_NEVER"), 12, Gdiplus::FontStyleRegular, 0xFFA0A0A0,
                         Gdiplus::RectF(117, 140, 242, 15));
            // Nothing reaches the screen before this, so the layers do not flicker.
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

// The buttons send their control id as wParam; an unknown id is ignored.
LRESULT CPopupMessageDlg::OnButtonClicked(WPARAM id, LPARAM) {
    switch (id) {
    case kCheckId:
        if (m_nMode != kBatteryLifeExtender) break;
        // Only the box changes here: writing the choice at every click would
        // switch the BIOS feature off on an untick, and "never ask" cannot be
        // taken back once written.
        m_bNeverAsk = !m_bNeverAsk;
        // The ticked state exists only as other images and the flag, so both have to change
        // together.
        if (m_bNeverAsk)
            m_btnCheck.SetImageFiles(kCheckChecked, kCheckPressed, kCheckCheckedOver, nullptr, nullptr);
        else
            m_btnCheck.SetImageFiles(kCheckNormal, kCheckPressed, kCheckOver, nullptr, nullptr);
        break;
    case kOkId:
        // Started before the dialog ends; whether it succeeds makes no difference to the result.
        if (m_nMode != kNoMessage) StartMainProgram();
        Close(IDOK);
        break;
    case kCancelId:
    case kCloseButtonId:
        Close(IDCANCEL);
        break;
    default:
        break;
    }
    return 0;
}

void CPopupMessageDlg::StartMainProgram() {
    // By full path from this program's folder: never a copy found in the
    // current folder or on PATH. A failed start is not reported.
    std::wstring command = L"\"" + ovel::ProgramFolder() + kMainProgram + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    // CreateProcessW() may write into its command line, so it gets the string's own modifiable
    // buffer. The quotes keep a folder with spaces from being split into program and arguments.
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        // Takes both handles so that they are closed at once, which does not end the started
        // program.
        const ovel::UniqueHandle started(process.hProcess), thread(process.hThread);  // not waited for
    }
}

// OK, Cancel and the close button all end here, so a ticked box is written even after Cancel. An
// unticked one writes nothing and leaves the stored setting as it was.
void CPopupMessageDlg::Close(int result) {
    if (m_nMode == kBatteryLifeExtender && m_bNeverAsk) SetBatteryLifeExtenderDoNotAskMe();
    EndDialog(result);
}
