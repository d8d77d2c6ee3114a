/*
 * Shows one picture as a topmost, centred message box, a layered window that is faded or pulsed
 * through its alpha. A worker thread steps through the alpha values but only posts them; the
 * window's thread does the drawing in WindowProc. The two share the pending alpha, the running
 * flag and a count of workers with an event, on which the destructor waits before anything is
 * released.
 */
#include <osdview/DisplayMsgBoxDlg.h>

#include <osdview/ImageViewer.h>
#include <osdview/resource.h>

#include <osdcontrol/environment.h>

namespace osdview {

namespace {

void PauseBetweenFrames(BYTE) { ::Sleep(20); }

std::atomic<MsgBoxPacing> g_pacing{PauseBetweenFrames};

}  // namespace

void SetMsgBoxPacing(MsgBoxPacing pacing) { g_pacing = pacing ? pacing : PauseBetweenFrames; }

}  // namespace osdview

namespace {

constexpr UINT kFrameMessage = WM_APP + 0x107;
constexpr int kOffScreen = 12000;

void Pace(BYTE alpha) { osdview::g_pacing.load()(alpha); }

}  // namespace

BEGIN_MESSAGE_MAP(CDisplayMsgBoxDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CDisplayMsgBoxDlg::CDisplayMsgBoxDlg() : CDialog(IDD_DISPLAY_MSGBOX, nullptr) {
    // Manual-reset and signalled at first: with no worker yet, a wait returns at once.
    m_workersDone.reset(::CreateEventW(nullptr, TRUE, TRUE, nullptr));
}

CDisplayMsgBoxDlg::~CDisplayMsgBoxDlg() {
    // Comes first because a worker uses this dialog until it has left.
    StopEffectAndWait();
    ReleaseImage();
    if (GetSafeHwnd()) DestroyWindow();
    // The section leaves the DC before the owners delete both.
    if (m_memoryDc && m_hPreviousBitmap) ::SelectObject(m_memoryDc.get(), m_hPreviousBitmap);
}

BOOL CDisplayMsgBoxDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    // The function is looked up at run time. If it is not found, DrawFrame and RunEffect return
    // without drawing.
    m_user32.reset(::LoadLibraryW(L"user32.dll"));
    if (m_user32)
        m_pUpdateLayeredWindow = reinterpret_cast<decltype(&::UpdateLayeredWindow)>(
            reinterpret_cast<void*>(::GetProcAddress(m_user32.get(), "UpdateLayeredWindow")));
    m_screenDc.reset(::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    m_memoryDc.reset(::CreateCompatibleDC(m_screenDc.get()));
    // A premultiplied 32-bit section, so that the picture's alpha reaches
    // UpdateLayeredWindow.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the rows run top to bottom, as the positive stride in LoadMsgImage
    // expects.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_memoryBitmap.reset(::CreateDIBSection(m_screenDc.get(), &info, DIB_RGB_COLORS, &m_pMemoryBits, nullptr, 0));
    if (m_memoryDc && m_memoryBitmap)
        m_hPreviousBitmap = ::SelectObject(m_memoryDc.get(), m_memoryBitmap.get());
    ModifyStyleEx(0, WS_EX_LAYERED);
    // At its final size from the start, so that no frame resizes the window.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

int CDisplayMsgBoxDlg::LoadMsgImage() {
    const wchar_t* language = osd::IsKoreanUiLanguage() ? L"KOR" : L"ENG";
    const std::wstring path = std::wstring(L"images\\") + language + L"\\btn\\" + m_strImageName;
    m_pImage.reset(new Gdiplus::Image(path.c_str()));
    if (!m_pImage) return 0;
    try {
        if (m_pMemoryBits) {
            // A file that cannot be read draws nothing: the picture stays.
            Gdiplus::Bitmap memory(kWidth, kHeight, kWidth * 4, PixelFormat32bppPARGB,
                                   static_cast<BYTE*>(m_pMemoryBits));
            Gdiplus::Graphics graphics(&memory);
            graphics.DrawImage(m_pImage.get(), 0, 0, kWidth, kHeight);
            ::GdiFlush();
        }
        m_bImageLoaded = true;
        return 1;
    } catch (...) {
        m_bImageLoaded = false;
        ::OutputDebugStringA("CDisplayMsgBoxDlg::LoadMsgImage");
        return 0;
    }
}

void CDisplayMsgBoxDlg::ReleaseImage() { m_pImage.reset(); }

void CDisplayMsgBoxDlg::DrawFrame(BYTE alpha) {
    if (!m_pUpdateLayeredWindow || !m_memoryDc || !GetSafeHwnd()) return;
    SIZE size = {kWidth, kHeight};
    POINT source = {0, 0};
    // The alpha argument scales the whole picture on top of each pixel's own alpha; 255 leaves the
    // latter as it is.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    m_pUpdateLayeredWindow(m_hWnd, nullptr, nullptr, &size, m_memoryDc.get(), &source, 0, &blend, ULW_ALPHA);
}

// Runs on the worker. -1 means no message is waiting, so a second one is not queued: with 250 and
// then 245 stored before the window gets to it, one message is posted and only 245 is drawn.
void CDisplayMsgBoxDlg::PostFrame(BYTE alpha) {
    HWND window = m_hWnd;
    if (window && m_nPendingAlpha.exchange(alpha) == -1) ::PostMessageW(window, kFrameMessage, 0, 0);
}

void CDisplayMsgBoxDlg::OnShowWindow(BOOL show, UINT) {
    Default();
    const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2 - kWidth / 2;
    const int y = ::GetSystemMetrics(SM_CYSCREEN) / 2 - kHeight / 2;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, kWidth, kHeight, SWP_NOACTIVATE);
    if (show) {
        if (!m_pImage && !LoadMsgImage()) return;
        if (m_nEffect != kNoEffect) return;  // the worker draws
        DrawFrame(255);
        return;
    }
    // A box that faded in fades out too, on the window's thread: 24 frames from 255 down to 25,
    // about half a second at the default pause.
    if (m_nEffect == kFadeIn && m_pImage) {
        for (int alpha = 255; alpha > 20; alpha -= 10) {
            DrawFrame(static_cast<BYTE>(alpha));
            Pace(static_cast<BYTE>(alpha));
        }
    }
    HideOffScreen();
}

void CDisplayMsgBoxDlg::HideOffScreen() {
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, kOffScreen, kOffScreen, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    // Clearing the effect lets the next show draw the picture itself, unless StartEffect is called
    // first.
    m_nEffect = kNoEffect;
    ::InvalidateRect(nullptr, nullptr, TRUE);
    m_bImageLoaded = false;
}

void CDisplayMsgBoxDlg::StartEffect(int kind) {
    // The flag and the kind are set before the thread starts, as it reads them right away.
    m_bEffectRunning = true;
    m_nEffect = kind;
    {
        std::lock_guard<std::mutex> lock(m_WorkerLock);
        if (m_nWorkers++ == 0) ::ResetEvent(m_workersDone.get());
    }
    // The handle is closed at the end of this method; the thread runs on, and its end is known
    // from the worker count.
    const ovel::UniqueHandle worker(::CreateThread(nullptr, 0, ThreadFunc, this, 0, nullptr));
    if (!worker) {
        // Gives back the count, or StopEffectAndWait would wait forever.
        WorkerLeft();
        ::OutputDebugStringA("CreateThread failed");
    }
}

void CDisplayMsgBoxDlg::StopEffect() { m_bEffectRunning = false; }

// Blocks until the workers have left. They post frames and do not send them, so a wait on the
// window's thread does not deadlock with them.
void CDisplayMsgBoxDlg::StopEffectAndWait() {
    StopEffect();
    if (!m_workersDone) return;
    ::WaitForSingleObject(m_workersDone.get(), INFINITE);
    // The last worker sets the event while holding the lock: once the lock
    // is free again it touches nothing of the dialog.
    std::lock_guard<std::mutex> lock(m_WorkerLock);
}

void CDisplayMsgBoxDlg::WorkerLeft() {
    std::lock_guard<std::mutex> lock(m_WorkerLock);
    if (--m_nWorkers == 0) ::SetEvent(m_workersDone.get());
}

DWORD WINAPI CDisplayMsgBoxDlg::ThreadFunc(LPVOID self) {
    auto* dialog = static_cast<CDisplayMsgBoxDlg*>(self);
    DWORD result = 0;
    try {
        result = dialog->RunEffect(dialog->m_nEffect);
    } catch (...) {
        ::OutputDebugStringA("fail: DisplayMsgBoxDlg::ThreadFunc");
    }
    dialog->WorkerLeft();
    return result;
}

DWORD CDisplayMsgBoxDlg::RunEffect(int kind) {
    if (!m_pUpdateLayeredWindow) return 0;
    // The owner loads the picture before starting the effect.
    if (!m_bImageLoaded) return 0;
    auto frame = [this](int alpha) {
        PostFrame(static_cast<BYTE>(alpha));
        Pace(static_cast<BYTE>(alpha));
    };
    if (kind == kFadeIn) {
        for (int alpha = 100; alpha < 255; alpha += 10) frame(alpha);
    } else if (kind == kPulse) {
        // The flag is looked at once per cycle of 31 frames down and 31 up, so a stop lets the
        // current cycle finish, about 1.2 seconds at the default pause.
        while (m_bEffectRunning) {
            for (int alpha = 255; alpha > 100; alpha -= 5) frame(alpha);
            for (int alpha = 100; alpha < 255; alpha += 5) frame(alpha);
        }
    }
    return 1;
}

// Each key press is consumed here; Enter, Escape and Space hide the box. CDialog would otherwise
// turn Enter and Escape into OnOK and OnCancel.
BOOL CDisplayMsgBoxDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE) ShowWindow(SW_HIDE);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDisplayMsgBoxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kFrameMessage) {
        // Back to -1, so that the next PostFrame posts a message again.
        const int alpha = m_nPendingAlpha.exchange(-1);
        if (alpha >= 0) DrawFrame(static_cast<BYTE>(alpha));
        return 0;
    }
    // Only while a picture is loaded: HideOffScreen clears that flag, so a box hidden that way
    // stays off screen. On a 1920 x 1080 screen the new place is 760, 495.
    if (message == WM_DISPLAYCHANGE && m_bImageLoaded) {
        const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2 - 200;
        const int y = ::GetSystemMetrics(SM_CYSCREEN) / 2 - 45;
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
