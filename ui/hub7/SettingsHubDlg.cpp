/*
 * Runs the main settings window: it draws its own frame and caption, resizes by a rubber band,
 * hosts the root view and turns system notifications into model changes. WindowProc passes each
 * message to the controller first and then does the window's own part. Requests to close meet in
 * RequestClose, which posts a message; RunClosePath then waits for modal popups to end, releases
 * the children and ends the window. The busy flag, set while a wait popup is up, blocks caption
 * commands and dragging. PostNcDestroy deletes the object, so it must live on the heap.
 */
#include "SettingsHubDlg.h"

#include "PopupWait2Dlg.h"
#include "View_Root.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"

#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>
#include <ovel/open_trace.h>
#include <ovel/unique_handle.h>
#include <widgets/buttons.h>
#include <widgets/kit.h>
#include <ovelui/back_buffer.h>
#include <ovelui/deferred_render.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

#include <algorithm>

namespace {

constexpr wchar_t kWindowTitle[] = L"_Korvane Settings Hub";
// The width is fixed at start; ApplyWindowSize chooses between the two heights by
// EXTEND_MAINUI_SIZE.
constexpr int kWindowWidth = 778;
constexpr int kWindowHeight = 538;
constexpr int kExtendedWindowHeight = 585;
// Posted to itself: the close path runs after the message that asked for
// it has returned into no handler of the window's objects.
constexpr UINT kRunClosePath = WM_APP + 0x2C0;

// Window messages that the controller turns into changes of the window model. The values have to
// match those used by the senders.
constexpr UINT kBrightnessChanged = 0x471;
constexpr UINT kSilentModeChanged = 0x473;
constexpr UINT kHotKeyChanged = 0x8B1;
constexpr WPARAM kAirplaneKey = 73;
constexpr WPARAM kKeyboardBacklightKey = 75;
constexpr UINT kShiftoraChanged = 0x4C8;
constexpr UINT kFastBootChanged = 0x4D2;
constexpr UINT kWifiChanged = 0x450;
constexpr UINT kMobileApChanged = 0x460;
constexpr UINT kShowSettings = 0x52C;

constexpr int kCaptionHeight = 31;  // presses above it move the window
constexpr int kEdge = 6;            // width of the resize zones
constexpr int kCaptionButtonTop = 5;
constexpr int kCaptionButtonWidth = 45;
constexpr int kCaptionButtonHeight = 25;
constexpr COLORREF kCaptionColour = RGB(0x1E, 0x5A, 0x96);

// One caption button: its control id, its three pictures in the order SetImages takes them, and
// the distance from the client's right edge to the button's left edge.
struct CaptionButtonSpec {
    UINT id;
    UINT images[3];
    int fromRight;
};
// The order counts: Relayout takes entry 1 as the maximise button. The offsets 145, 98 and 51
// leave 2 pixels between buttons 45 wide, and 6 pixels to the right of the last one.
constexpr CaptionButtonSpec kCaptionButtons[] = {
    {SettingsHubDlg::kMinimiseId, {IDP_MINIMISE, IDP_MINIMISE + 1, IDP_MINIMISE + 2}, 145},
    {SettingsHubDlg::kMaximiseId, {IDP_MAXIMISE, IDP_MAXIMISE + 1, IDP_MAXIMISE + 2}, 98},
    {SettingsHubDlg::kCloseId, {IDP_CLOSE, IDP_CLOSE + 1, IDP_CLOSE + 2}, 51},
};

// The order must agree with the indices PaintFrame uses, because LoadFrameImages stores each
// picture at its position in this table.
constexpr UINT kFrameImageIds[] = {IDP_BAND_LEFT,         IDP_BAND_MIDDLE, IDP_BAND_RIGHT,
                                   IDP_SIDE_LEFT,         IDP_SIDE_RIGHT,  IDP_BOTTOM_LEFT,
                                   IDP_BOTTOM_EDGE,       IDP_BOTTOM_RIGHT, IDP_SEPARATOR,
                                   IDP_LOGO};

// A missing picture counts as 0 wide, so the layout sums in PaintFrame still work and the
// neighbours close the gap.
int ImageWidth(const widgets::ImagePtr& image) {
    Gdiplus::Image* decoded = image.get();
    return decoded ? static_cast<int>(decoded->GetWidth()) : 0;
}
int ImageHeight(const widgets::ImagePtr& image) {
    Gdiplus::Image* decoded = image.get();
    return decoded ? static_cast<int>(decoded->GetHeight()) : 0;
}

// Draws nothing when the picture is missing, which lets callers skip that check.
void DrawImageAt(Gdiplus::Graphics& g, const widgets::ImagePtr& image, int x, int y, int width, int height) {
    if (Gdiplus::Image* decoded = image.get()) ovelui::DrawStretched(g, decoded, Gdiplus::Rect(x, y, width, height));
}

// Opposite corners share a diagonal cursor and opposite edges share a straight one. kNoZone falls
// to the default and gives the arrow.
HCURSOR ZoneCursor(int zone) {
    LPCWSTR id = IDC_ARROW;
    switch (zone) {
        case SettingsHubDlg::kTopLeft:
        case SettingsHubDlg::kBottomRight: id = IDC_SIZENWSE; break;
        case SettingsHubDlg::kTop:
        case SettingsHubDlg::kBottom: id = IDC_SIZENS; break;
        case SettingsHubDlg::kTopRight:
        case SettingsHubDlg::kBottomLeft: id = IDC_SIZENESW; break;
        case SettingsHubDlg::kLeft:
        case SettingsHubDlg::kRight: id = IDC_SIZEWE; break;
        default: break;
    }
    return ::LoadCursorW(nullptr, id);
}

// The cast to short keeps the sign: with the mouse captured, a point left of the client area
// arrives as 0xFFFB and must become -5, not 65531.
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

// ---------------------------------------------------------------- dialog

SettingsHubDlg::SettingsHubDlg() : CDialog(IDD_SETTINGSHUB), View(&ApplicationModel()) {
    // Stays 0 until OnInitDialog has finished, so that a WM_SIZE during creation does not make
    // Relayout move the root view.
    ApplicationModel().SetValue("MAINDLG_INITIALIZE", 0);
    // A shared icon belongs to the system and must not be destroyed here.
    m_hIcon = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETTINGSHUB), IMAGE_ICON, 0,
                                              0, LR_DEFAULTSIZE | LR_SHARED));
    Initialize();
}

// ReleaseChildren has already set both pointers to null on the normal close path; these deletes
// matter when the object goes away without it.
SettingsHubDlg::~SettingsHubDlg() {
    delete m_pWaitPopup;
    delete m_pChildPopup;
}

Controller* SettingsHubDlg::CreateController() { return new Controller_SettingsHubDlg(this); }

BOOL SettingsHubDlg::Create(UINT templateId, CWnd* parent) {
    // The pages are sized more than once while the window is made: each page
    // image is rendered once, for the size it shows at.
    const ovelui::RenderHold held;
    return CDialog::Create(templateId, parent);
}

// The order of steps matters: the probe stores the value that ApplyWindowSize reads, and the root
// view is created last because it is laid out in the final client area.
BOOL SettingsHubDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(kWindowTitle);
    // The engine's close request is a posted WM_DESTROY, also from
    // processes of lower integrity.
    using FilterFn = BOOL(WINAPI*)(UINT, DWORD);
    // Looked up at run time, so a system without the function just skips the step. The setting
    // holds for the whole process, not for this window alone.
    if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll"))
        if (auto filter = reinterpret_cast<FilterFn>(
                reinterpret_cast<void (*)()>(::GetProcAddress(user32, "ChangeWindowMessageFilter"))))
            filter(WM_DESTROY, MSGFLT_ADD);
    ovel::OpenTrace::Mark("hub7: init dialog");
    LoadFrameImages();
    ovel::OpenTrace::Mark("hub7: frame pictures");
    CreateCaptionButtons();
    ovel::OpenTrace::Mark("hub7: caption buttons");
    // Asks for the express cache state and stores EXTEND_MAINUI_SIZE, on which the height set next
    // depends.
    CallController(kControllerProbe, 0, 0);
    ovel::OpenTrace::Mark("hub7: probe");
    ApplyWindowSize();
    CreateRootView();
    ovel::OpenTrace::Mark("hub7: root view");
    ApplicationModel().SetValue("MAINDLG_INITIALIZE", 1);
    return TRUE;
}

// Without a controller the result is 0 and the message goes on to the window's own handling.
LRESULT SettingsHubDlg::CallController(UINT code, WPARAM wParam, LPARAM lParam) {
    Controller* controller = HubController();
    return controller ? controller->OnMsg(m_hWnd, code, wParam, lParam) : 0;
}

void SettingsHubDlg::LoadFrameImages() {
    for (int i = 0; i < kFrameImageCount; ++i) m_FrameImages[i] = LoadPngImage(kFrameImageIds[i]);
}

void SettingsHubDlg::CreateCaptionButtons() {
    RECT client;
    GetClientRect(&client);
    // The index ties each button to its row in the table, here and again in Relayout.
    for (size_t i = 0; i < m_CaptionButtons.size(); ++i) {
        const CaptionButtonSpec& spec = kCaptionButtons[i];
        auto button = std::make_unique<CEvoButton>();
        // In a client area 778 wide, the close button runs from 778 - 51 = 727 to 772.
        const int left = client.right - spec.fromRight;
        const RECT rc = {left, kCaptionButtonTop, left + kCaptionButtonWidth, kCaptionButtonTop + kCaptionButtonHeight};
        // A button that cannot be created leaves its slot empty; Relayout and ReleaseChildren
        // check for that.
        if (!button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rc, this, spec.id)) continue;
        // One colour for all states, so the button's background always matches the caption band
        // and only the picture changes.
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
            kCaptionColour;
        button->SetImages(spec.images[0], spec.images[1], spec.images[2], 0, 0);
        m_CaptionButtons[i] = std::move(button);
    }
}

void SettingsHubDlg::ApplyWindowSize() {
    int extended = 0;
    ApplicationModel().getValue("EXTEND_MAINUI_SIZE", extended);
    // Any value other than 1 gives the normal height.
    const int height = extended == 1 ? kExtendedWindowHeight : kWindowHeight;
    // With 1920 pixels available, the left edge is (1920 - 778) / 2 = 571.
    const int x = (::GetSystemMetrics(SM_CXFULLSCREEN) - kWindowWidth) / 2;
    const int y = (::GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2;
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, x, y, kWindowWidth, height, SWP_NOACTIVATE);
}

void SettingsHubDlg::CreateRootView() {
    // Set before the root view is constructed, because the view receives this model and may look
    // up the dialog in it.
    m_WindowModel.SetPointer("MAINDLG", this);
    RECT client;
    GetClientRect(&client);
    auto root = std::make_unique<View_Root>(&m_WindowModel);
    // On failure the local pointer deletes the view, m_pRootView stays empty and VIEWROOT is not
    // set; the window goes on without a page.
    if (!root->Create(View_Root::kTemplate, this)) return;
    ovel::OpenTrace::Mark("hub7: root view made");
    // Leaves 6 pixels at the left, right and bottom and 34 at the top. A client area of 778 by 538
    // gives a view of 766 by 498. Relayout repeats these numbers, so change both together.
    root->MoveWindow(6, 34, client.right - 12, client.bottom - 40);
    root->ShowWindow(SW_SHOW);
    m_pRootView = std::move(root);
    // Published only once the view exists and is owned by the dialog; ReleaseChildren withdraws it
    // before destroying the view.
    ApplicationModel().SetPointer("VIEWROOT", m_pRootView.get());
}

// Runs on every WM_SIZE, including those sent while the window is being created, so it checks each
// child before using it.
void SettingsHubDlg::Relayout(UINT sizeType, int width, int height) {
    int initialised = 0;
    ApplicationModel().getValue("MAINDLG_INITIALIZE", initialised);
    if (initialised == 1 && m_pRootView && m_pRootView->GetSafeHwnd())
        m_pRootView->MoveWindow(6, 34, width - 12, height - 40);

    // Top corners cut to a curve, bottom corners square.
    HRGN region = ::CreateRectRgn(0, 0, width + 1, height + 1);
    // Each square covers one top corner, and the ellipse of the same index is about twice as wide
    // and high, so only a quarter of it falls inside the square.
    const RECT squares[] = {{0, 0, 7, 7}, {width - 6, 0, width + 1, 7}};
    const RECT ellipses[] = {{0, 0, 14, 14}, {width - 13, 0, width + 1, 14}};
    for (int i = 0; i < 2; ++i) {
        // Square minus ellipse leaves the sliver outside the curve, and that sliver is then taken
        // out of the window region.
        const ovel::UniqueRegion corner(::CreateRectRgnIndirect(&squares[i]));
        const ovel::UniqueRegion round(::CreateEllipticRgnIndirect(&ellipses[i]));
        ::CombineRgn(corner.get(), corner.get(), round.get(), RGN_DIFF);
        ::CombineRgn(region, region, corner.get(), RGN_DIFF);
    }
    SetWindowRgn(region, TRUE);  // the window owns the region now

    for (size_t i = 0; i < m_CaptionButtons.size(); ++i) {
        CEvoButton* button = m_CaptionButtons[i].get();
        // Empty while the window is still being created, and for a button whose creation failed.
        if (!button || !button->GetSafeHwnd()) continue;
        ::SetWindowPos(button->GetSafeHwnd(), nullptr, width - kCaptionButtons[i].fromRight, kCaptionButtonTop, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        button->ShowWindow(SW_SHOW);
    }
    // No background erase is needed, since Paint covers the whole client area from its bitmap.
    Invalidate(FALSE);

    // The middle button shows the restore picture while maximised and the maximise picture while
    // restored. Other size types, such as minimised, leave it as it was.
    CEvoButton* maximise = m_CaptionButtons[1].get();
    if (maximise && sizeType == SIZE_MAXIMIZED)
        maximise->SetImages(IDP_RESTORE, IDP_RESTORE + 1, IDP_RESTORE + 2, 0, 0);
    else if (maximise && sizeType == SIZE_RESTORED)
        maximise->SetImages(IDP_MAXIMISE, IDP_MAXIMISE + 1, IDP_MAXIMISE + 2, 0, 0);
    if (maximise && maximise->GetSafeHwnd()) maximise->Invalidate(FALSE);
}

void SettingsHubDlg::Paint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    // A minimised window shows just its icon, centred in the client area.
    if (::IsIconic(m_hWnd)) {
        const int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        if (m_hIcon) ::DrawIcon(screen, x, y, m_hIcon);
    } else if (client.right > 0 && client.bottom > 0) {
        // The frame is built from many overlapping pictures, so it is composed off screen and
        // copied once to avoid flicker. An empty client area is skipped, as there is no bitmap to
        // make.
        const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(screen));
        const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, client.right, client.bottom));
        const ovel::SelectGuard selected(memory.get(), bitmap.get());
        PaintFrame(memory.get(), client);
        ::BitBlt(screen, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

// Draws from back to front on a white ground: separator, top band, sides, bottom, logo and title.
// Corner and end pieces keep their own size, while the pieces between them are stretched to fill
// what is left.
void SettingsHubDlg::PaintFrame(HDC dc, const RECT& client) {
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    const auto& img = m_FrameImages;

    DrawImageAt(g, img[kSeparator], l + 6, t + 67, r - l - 12, ImageHeight(img[kSeparator]));

    const int bandLeftW = ImageWidth(img[kBandLeft]), bandRightW = ImageWidth(img[kBandRight]);
    DrawImageAt(g, img[kBandLeft], l, t, bandLeftW, ImageHeight(img[kBandLeft]));
    DrawImageAt(g, img[kBandRight], r - bandRightW, t, bandRightW, ImageHeight(img[kBandRight]));
    // The middle piece takes the width left between the ends: with ends of 10 and 20 pixels in a
    // window 778 wide, it is 748.
    DrawImageAt(g, img[kBandMiddle], l + bandLeftW, t, r - l - bandLeftW - bandRightW, ImageHeight(img[kBandMiddle]));

    const int cornerLeftH = ImageHeight(img[kBottomLeftCorner]), cornerRightH = ImageHeight(img[kBottomRightCorner]);
    // Each side starts below the band piece on its own side and stops at the bottom corner, so
    // pieces of different heights still meet.
    const int sideLeftTop = t + ImageHeight(img[kBandLeft]), sideRightTop = t + ImageHeight(img[kBandRight]);
    DrawImageAt(g, img[kSideLeft], l, sideLeftTop, ImageWidth(img[kSideLeft]), b - cornerLeftH - sideLeftTop);
    const int sideRightW = ImageWidth(img[kSideRight]);
    DrawImageAt(g, img[kSideRight], r - sideRightW, sideRightTop, sideRightW, b - cornerRightH - sideRightTop);

    const int cornerLeftW = ImageWidth(img[kBottomLeftCorner]), cornerRightW = ImageWidth(img[kBottomRightCorner]);
    DrawImageAt(g, img[kBottomLeftCorner], l, b - cornerLeftH, cornerLeftW, cornerLeftH);
    DrawImageAt(g, img[kBottomRightCorner], r - cornerRightW, b - cornerRightH, cornerRightW, cornerRightH);
    const int edgeH = ImageHeight(img[kBottomEdge]);
    // Aligned to the bottom by its own height, which may differ from that of the corners.
    DrawImageAt(g, img[kBottomEdge], l + cornerLeftW, b - edgeH, r - l - cornerLeftW - cornerRightW, edgeH);

    DrawImageAt(g, img[kLogo], l + 10, t + 8, ImageWidth(img[kLogo]), ImageHeight(img[kLogo]));

    // Read at each paint, so the title follows the language strings in force at that time.
    const CString title = LoadLanguageString(L"S_COMMON_TITLE");
    Gdiplus::Font font = ovelui::PixelFont(L"Segoe UI", 14, Gdiplus::FontStyleRegular);
    Gdiplus::SolidBrush white{Gdiplus::Color(0xFF, 0xFF, 0xFF, 0xFF)};
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    const Gdiplus::RectF titleRect(static_cast<float>(l + 32), static_cast<float>(t + 6), 601, 19);
    g.DrawString(ovelui::DrawnText(title, title.GetLength()).c_str(), -1, &font, titleRect, &format, &white);
}

// Cases that return end the message here; those that break also let the dialog's default handling
// run.
LRESULT SettingsHubDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The controller sees every message first; the close path it may ask
    // for runs later, so the dialog is still whole below.
    CallController(message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case widgets::kButtonClicked:
            // Clicks are dropped while a wait popup is up, so no caption command can start in the
            // middle of the work.
            if (!m_bBusy) CallController(kControllerCommand, wParam, lParam);
            return 0;
        case WM_CLOSE_WAIT_POPUP:
            DestroyWaitPopup();
            return 0;
        case WM_SIZE:
            Relayout(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            break;
        case WM_LBUTTONDOWN:
            OnLButtonDown(PointOf(lParam));
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(PointOf(lParam));
            break;
        case WM_LBUTTONUP:
            OnLButtonUp(PointOf(lParam));
            break;
        case WM_LBUTTONDBLCLK:
            // A double click on the caption acts like the maximise button, which also restores a
            // maximised window.
            if (PointOf(lParam).y < kCaptionHeight && !m_bBusy) CallController(kControllerCommand, kMaximiseId, 0);
            break;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of wParam itself, so they are masked off: 0xF063
            // still compares equal to SC_CLOSE, 0xF060.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                CallController(kControllerCommand, kCloseId, 0);
                return 0;  // the close path ends the window
            }
            break;
        case WM_TIMER:
            if (wParam == kWaitTimer) {
                // Stopped at its first tick, so the timer works as a single shot.
                KillTimer(kWaitTimer);
                DestroyWaitPopup();
            }
            break;
        case WM_HELP:
            CallController(kControllerHelp, 0, 0);
            break;
        case WM_GETMINMAXINFO: {
            RECT work = {};
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMaxSize = {work.right, work.bottom};
            info->ptMaxPosition = {0, 0};
            return 0;
        }
        case WM_CLOSE:
            // Returning without the default handling keeps the window alive until the posted close
            // path runs.
            RequestClose();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;  // the controller asked for the close path
        case WM_DESTROY:
            // A WM_DESTROY that the module did not cause is a close request
            // (posted, it destroys nothing by itself).
            if (!m_bDestroyingByModule) RequestClose();
            break;
        default:
            if (message == kRunClosePath) {
                RunClosePath();
                return 0;
            }
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- resizing

int SettingsHubDlg::HitZone(int width, int height, POINT p) {
    // Works in client coordinates with exclusive right and bottom edges. In a 778 by 538 window,
    // (3, 3) is the top left corner, (3, 100) the left edge, (775, 300) the right edge and (400,
    // 300) no zone.
    const int l = 0, t = 0, r = width, b = height;
    auto in = [&](int left, int top, int right, int bottom) {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    };
    if (in(l, t, l + kEdge, t + kEdge)) return kTopLeft;
    if (in(l + kEdge, t, r - kEdge, t + kEdge)) return kTop;
    if (in(r - kEdge, t, r, t + kEdge)) return kTopRight;
    if (in(r - kEdge, t + kEdge, r, b - kEdge)) return kRight;
    if (in(r - kEdge, b - kEdge, r, b)) return kBottomRight;
    if (in(l + kEdge, b - kEdge, r - kEdge, b)) return kBottom;
    if (in(l, b - kEdge, l + kEdge, b)) return kBottomLeft;
    if (in(l, t + kEdge, l + kEdge, b - kEdge)) return kLeft;
    return kNoZone;
}

// Moves only the edges that belong to the zone. The minimum size is kept by stopping the dragged
// edge, so the opposite edge never shifts: a left edge at 100 dragged by -20 goes to 80 and the
// right edge stays.
RECT SettingsHubDlg::DraggedRect(const RECT& start, int zone, int dx, int dy) {
    RECT rc = start;
    const bool left = zone == kTopLeft || zone == kLeft || zone == kBottomLeft;
    const bool right = zone == kTopRight || zone == kRight || zone == kBottomRight;
    const bool top = zone == kTopLeft || zone == kTop || zone == kTopRight;
    const bool bottom = zone == kBottomLeft || zone == kBottom || zone == kBottomRight;
    if (left) rc.left = std::min<LONG>(start.left + dx, start.right - kMinWidth);
    // Limited from the other side: the right edge may not come closer to the left one than
    // kMinWidth.
    if (right) rc.right = std::max<LONG>(start.right + dx, start.left + kMinWidth);
    if (top) rc.top = std::min<LONG>(start.top + dy, start.bottom - kMinHeight);
    if (bottom) rc.bottom = std::max<LONG>(start.bottom + dy, start.top + kMinHeight);
    return rc;
}

// Compares in screen coordinates, as the press point was stored that way. The offset is always
// measured from the press, so rounding or skipped mouse moves do not add up.
RECT SettingsHubDlg::DragRectTo(POINT point) const {
    ClientToScreen(&point);
    return DraggedRect(m_rcPressWindow, m_nDragZone, point.x - m_ptPress.x, point.y - m_ptPress.y);
}

void SettingsHubDlg::OnLButtonDown(POINT point) {
    // A maximised window has no resize edges, and a busy one must not be moved or resized.
    if (IsZoomed() || m_bBusy) return;
    RECT client;
    GetClientRect(&client);
    const int zone = HitZone(client.right, client.bottom, point);
    if (zone != kNoZone) {
        m_nDragZone = zone;
        m_ptPress = point;
        // Converted to screen coordinates because DragRectTo subtracts it from a screen point.
        ClientToScreen(&m_ptPress);
        ::GetWindowRect(m_hWnd, &m_rcPressWindow);
        // Keeps mouse moves and the button release coming while the pointer is outside the window.
        SetCapture();
        ::SetCursor(ZoneCursor(zone));
        // The band has to be on screen from the start, because the first change in OnMouseMove
        // erases it by drawing it again.
        m_rcRubberBand = m_rcPressWindow;
        DrawRubberBand(m_rcRubberBand);
    } else if (point.y < kCaptionHeight) {
        // A press on a resize zone resizes only; elsewhere on the caption
        // band the system moves the window.
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    }
}

// During a drag only the band follows the mouse; the window itself is resized once, on release.
// Otherwise this keeps the cursor in step with the resize zone under the pointer.
void SettingsHubDlg::OnMouseMove(POINT point) {
    if (m_nDragZone != kNoZone) {
        const RECT rc = DragRectTo(point);
        // Redrawing an unchanged band would only make it flicker.
        if (!::EqualRect(&rc, &m_rcRubberBand)) {
            // Erase at the old place, store the new rectangle, draw there: the stored rectangle
            // must always be the one visible on screen.
            DrawRubberBand(m_rcRubberBand);
            m_rcRubberBand = rc;
            DrawRubberBand(m_rcRubberBand);
        }
        return;
    }
    if (IsZoomed() || m_bBusy) return;
    RECT client;
    GetClientRect(&client);
    const int zone = HitZone(client.right, client.bottom, point);
    if (zone != kNoZone) {
        // Captured while the pointer is over an edge, so that the window also hears of it leaving
        // to the outside and can give back the arrow.
        if (::GetCapture() != m_hWnd) SetCapture();
        ::SetCursor(ZoneCursor(zone));
    } else if (m_nHoverZone != kNoZone) {
        // Reached once on leaving a zone, as the hover zone is cleared just after.
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        ::SetCursor(ZoneCursor(kNoZone));
    }
    m_nHoverZone = zone;
}

void SettingsHubDlg::OnLButtonUp(POINT point) {
    if (m_nDragZone == kNoZone) return;
    // Erased before the window changes: the band was inverted into the screen, so it can be
    // removed only while the pixels beneath are the same.
    DrawRubberBand(m_rcRubberBand);
    // Must come before ClearDrag, which resets the zone the calculation depends on.
    const RECT rc = DragRectTo(point);
    ::SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ClearDrag();
    Invalidate(FALSE);
}

// Ends both the drag and the hover state, and gives up the capture only if this window holds it.
void SettingsHubDlg::ClearDrag() {
    m_nDragZone = kNoZone;
    m_nHoverZone = kNoZone;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// Drawn twice with the same rectangle, the band is gone again.
void SettingsHubDlg::DrawRubberBand(const RECT& rc) {
    // The DC of the whole screen, since the band may reach beyond the window while it is being
    // enlarged.
    const ovel::WindowDc screen(nullptr);
    if (!screen) return;
    const ovel::UniquePen pen(::CreatePen(PS_SOLID, 4, RGB(30, 30, 30)));
    const ovel::SelectGuard selectedPen(screen.get(), pen.get());
    // The hollow brush leaves the inside of the rectangle alone; only the outline is inverted.
    const ovel::SelectGuard selectedBrush(screen.get(), ::GetStockObject(HOLLOW_BRUSH));
    // This mode inverts the screen under a dark pen, so a second pass over the same pixels
    // restores them.
    const int oldRop = ::SetROP2(screen.get(), R2_NOTXORPEN);
    ::Rectangle(screen.get(), rc.left, rc.top, rc.right, rc.bottom);
    ::SetROP2(screen.get(), oldRop);
}

// ---------------------------------------------------------------- close path

void SettingsHubDlg::RequestClose() { PostMessage(kRunClosePath); }

// Runs from its own posted message. The order is deliberate: the eco mode commands go out first,
// then the children are released, and the window ends last.
void SettingsHubDlg::RunClosePath() {
    // A modal popup runs its own message loop inside a call of this dialog, so destroying the
    // dialog now would leave that call returning into a deleted object. The request is kept for
    // later instead.
    if (m_nModalPopups > 0) {
        m_bClosePending = true;  // the last modal popup to end asks again
        return;
    }
    if (auto* controller = dynamic_cast<Controller_SettingsHubDlg*>(HubController())) controller->StopEcoModeTimer();
    ReleaseChildren();
    EndMainWindow();
}

// Pairs with EnterModalPopup. With two popups nested, the first return brings the count from 2 to
// 1 and does nothing; the second brings it to 0 and posts the pending close.
void SettingsHubDlg::LeaveModalPopup() {
    if (--m_nModalPopups == 0 && m_bClosePending) {
        // Cleared before asking again, so one pending request leads to one new close message.
        m_bClosePending = false;
        RequestClose();
    }
}

// Can be called again without harm, because each pointer is emptied after its object is released.
void SettingsHubDlg::ReleaseChildren() {
    DestroyWaitPopup();
    DestroyChildPopup();
    if (m_pRootView) {
        // Withdrawn first, so nobody finds a pointer in the model to a view that is being
        // destroyed.
        ApplicationModel().SetPointer("VIEWROOT", nullptr);
        m_pRootView->DestroyWindow();
        m_pRootView.reset();
    }
    for (auto& button : m_CaptionButtons) {
        // The window goes before its object, while the object can still handle the messages that
        // destruction sends.
        if (button && button->GetSafeHwnd()) button->DestroyWindow();
        button.reset();
    }
    for (auto& image : m_FrameImages) image.reset();
    DeleteStaleLanguageFile();
}

void SettingsHubDlg::DestroyByModule() {
    // Must be set first: DestroyWindow sends WM_DESTROY before it returns, and without the flag
    // WindowProc would take that for a new close request.
    m_bDestroyingByModule = true;
    DestroyWindow();
}

// The last call for this window. Nothing may touch a member after the delete, and the module's
// reference is dropped before it.
void SettingsHubDlg::PostNcDestroy() {
    ForgetMainDialog(this);
    delete this;
}

// ---------------------------------------------------------------- popups

void SettingsHubDlg::CreateWaitPopup() {
    // Set even when the popup already exists, so a repeated call makes sure the window is blocked
    // again.
    m_bBusy = true;
    if (m_pWaitPopup) return;
    m_pWaitPopup = new CPopupWait2Dlg(this);
    // On failure both the object and the busy flag are undone; otherwise the window would stay
    // blocked with no popup to end it.
    if (!m_pWaitPopup->Create(IDD_POPUP_WAIT, this)) {
        delete m_pWaitPopup;
        m_pWaitPopup = nullptr;
        m_bBusy = false;
        return;
    }
    // Shown without taking the activation from the window that has it.
    m_pWaitPopup->ShowWindow(SW_SHOWNA);
}

// Blocks the caller for about period milliseconds while messages still run. It returns at once if
// the window is already busy.
void SettingsHubDlg::RunWaitPopupModal(int period) {
    if (m_bBusy) return;
    m_bBusy = true;
    // Counted before the loop starts, so a close request arriving during DoModal is held back
    // until LeaveModalPopup.
    EnterModalPopup();
    CPopupWait2Dlg popup(nullptr);
    // Both fields must be set before DoModal, because the popup reads them in its OnInitDialog.
    popup.m_bAutoClose = 1;
    popup.m_nAutoCloseTime = period;
    popup.DoModal();
    // The popup no longer blocks the window when a held-back close is posted by the next call.
    m_bBusy = false;
    LeaveModalPopup();
}

// Clears the busy flag even when there is no popup, so it also serves to unblock the window.
void SettingsHubDlg::DestroyWaitPopup() {
    if (m_pWaitPopup) {
        m_pWaitPopup->DestroyWindow();
        delete m_pWaitPopup;
        m_pWaitPopup = nullptr;
    }
    m_bBusy = false;
}

void SettingsHubDlg::DestroyChildPopup() {
    if (m_pChildPopup) {
        // The window is destroyed before its object is deleted, and the pointer is cleared so that
        // a later call or the destructor finds nothing to do.
        m_pChildPopup->DestroyWindow();
        delete m_pChildPopup;
        m_pChildPopup = nullptr;
    }
}

// ---------------------------------------------------------------- controller

Controller_SettingsHubDlg::Controller_SettingsHubDlg(SettingsHubDlg* dialog) : Controller(dialog), m_pDialog(dialog) {
    // Starts with the page switch free; a leftover 1 would make PageRequest turn down every
    // request.
    if (Model* model = GetModel()) model->SetValue("VIEW_CHANGE", 0);
}

// Sends a one-time event through the model: set the value, notify, set it back to 0. Without the
// reset, observers would see the same event again at the next notification for another key. The
// reset itself is not announced.
void Controller_SettingsHubDlg::Pulse(const char* key, int value) {
    Model& model = m_pDialog->WindowModel();
    model.SetValue(key, value);
    model.Notify();
    model.SetValue(key, 0);
}

// Always returns 0. WindowProc ignores this result for window messages and decides on its own what
// the system gets back.
LRESULT Controller_SettingsHubDlg::OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case SettingsHubDlg::kControllerProbe:
            ProbeExpressCache();
            break;
        case WM_POWERBROADCAST:
            // Going to sleep closes the popup; waking up asks observers to rescan for wireless
            // networks.
            if (wParam == PBT_APMSUSPEND)
                m_pDialog->ClosePopupOnSuspend();
            else if (wParam == PBT_APMRESUMEAUTOMATIC)
                Pulse("RESCANWIFI");
            break;
        case WM_QUERYENDSESSION:
            // Only posts the request; WindowProc then answers TRUE, so the end of the session is
            // not held up.
            m_pDialog->RequestClose();
            break;
        case SettingsHubDlg::kControllerCommand:
            if (wParam == SettingsHubDlg::kMinimiseId)
                ::ShowWindow(hwnd, SW_MINIMIZE);
            else if (wParam == SettingsHubDlg::kMaximiseId)
                ::ShowWindow(hwnd, ::IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
            else if (wParam == SettingsHubDlg::kCloseId)
                m_pDialog->RequestClose();
            break;
        case kBrightnessChanged: Pulse("LCDBRIGHTNESSCHANGE"); break;
        case kSilentModeChanged: Pulse("SILENTMODECHANGE"); break;
        // Two keys have events of their own; any other key causes a plain notification without a
        // pulse.
        case kHotKeyChanged:
            if (wParam == kAirplaneKey)
                Pulse("WIRELESSCHANGE");
            else if (wParam == kKeyboardBacklightKey)
                Pulse("KBDBACKLITCHANGE");
            else
                m_pDialog->WindowModel().Notify();
            break;
        case kShiftoraChanged: Pulse("SHIFTORACHANGE"); break;
        case kFastBootChanged: Pulse("FASTBOOTCHANGE"); break;
        case kWifiChanged:
            // Stored before the pulse, so observers can read the detail when WIFICHANGE reaches
            // them. Unlike the pulse it is not reset.
            m_pDialog->WindowModel().SetValue("WIFICHANGEMESSAGE", static_cast<int>(lParam));
            Pulse("WIFICHANGE");
            break;
        case kMobileApChanged:
            // Here the detail comes in wParam, while the Wi-Fi message carries it in lParam.
            m_pDialog->WindowModel().SetValue("MOBILEAPCHANGEMESSAGE", static_cast<int>(wParam));
            Pulse("MOBILEAPCHANGE");
            break;
        case SettingsHubDlg::kControllerHelp:
            ShowHelp(0);
            break;
        case kShowSettings: PageRequest(wParam); break;
        default: break;
    }
    return 0;
}

// Switches pages on request from a message: 1 opens view 14 and then its advanced part, 2 opens
// view 4, and other values change nothing.
void Controller_SettingsHubDlg::PageRequest(WPARAM page) {
    Model* app = GetModel();
    if (!app) return;
    int busy = 0;
    app->getValue("VIEW_CHANGE", busy);
    // A request that arrives while another switch is still notifying its observers is dropped, not
    // queued.
    if (busy == 1) return;
    app->SetValue("VIEW_CHANGE", 1);
    if (page == 1) {
        // The active view is recorded before the pulse, so observers that read it during the
        // notification get the new page.
        app->SetValue("ACTIVE_VIEW", 14);
        Pulse("CHANGE_VIEW", 14);
        // Comes after the view change, so the page is already asked for when this event goes out.
        Pulse("FB_ADVANCED");
    } else if (page == 2) {
        app->SetValue("ACTIVE_VIEW", 4);
        Pulse("CHANGE_VIEW", 4);
    }
    // Frees the switch again; each path that set it to 1 has to reach this line.
    app->SetValue("VIEW_CHANGE", 0);
}

void Controller_SettingsHubDlg::ProbeExpressCache() {
    const ovelapi::NamedCommand status = ovelapi::Push(L"CmdExpressCache::GetStatus");
    // Gives 1 only if the command was answered and its result is not 2: a result of 0 gives 1,
    // while a result of 2 or no answer gives 0. ApplyWindowSize turns the 1 into the taller
    // window.
    const int extended = status.Got() && status.Result(0) != 2;
    if (Model* app = GetModel()) app->SetValue("EXTEND_MAINUI_SIZE", extended);
}

// Does nothing when the first query returns 0. Otherwise it sends 0 to the five-second command and
// then 1 to the one-minute command; each is tried whether or not the other succeeds, and failure
// only leaves out the debug line.
void Controller_SettingsHubDlg::StopEcoModeTimer() {
    if (ovelapi::Push(L"CmdEcoMode::GetEcoModeRunningTimer5Sec").Result(0) == 0) return;
    if (ovelapi::Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {0}).Got())
        ::OutputDebugStringW(L"ChangeEcoModeTimer STOP\n");
    if (ovelapi::Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1}).Got())
        ::OutputDebugStringW(L"ChangeEcoModeTimer START\n");
}
