/*
 * Common ground of the picture viewers: loads multi-page picture files, places the window and
 * paints it with per-pixel transparency. A viewer's Prepare usually calls UsePage for the picture
 * size and then one of the placement methods; its Draw calls Recenter and Render. Render copies
 * the background to a canvas, lays the overlays on it and passes the result to Push, which turns
 * it into a GDI bitmap for SetShapeWnd. The base size from InitViewer and the picture size from
 * UsePage are shared by these steps.
 */
#include <osdview/ImageViewer.h>

#include <cstdio>
#include <cstring>

namespace osdview {

namespace {

OsdReporter g_reporter = nullptr;

}  // namespace

void SetOsdReporter(OsdReporter reporter) { g_reporter = reporter; }

// Text goes to the debugger output as long as no reporter has been set.
void ReportOsd(const char* text) {
    if (g_reporter)
        g_reporter(text);
    else
        ::OutputDebugStringA(text);
}

// GDI+ objects come from its own allocator, which gives null when out of memory.
Picture LoadPictureFile(const wchar_t* path) { return Picture(new Gdiplus::Bitmap(path)); }

// Returns an independent 32-bit copy of one page, which stays valid when the file moves to another
// page or is released. A missing file, a page outside the file or a GDI+ failure gives null. The
// file is left with this page as its active frame.
Picture TakePage(Gdiplus::Bitmap* file, int page) {
    if (!file || page < 0 || file->GetLastStatus() != Gdiplus::Ok) return nullptr;
    GUID dimension = Gdiplus::FrameDimensionPage;
    if (page >= static_cast<int>(file->GetFrameCount(&dimension))) return nullptr;
    if (file->SelectActiveFrame(&dimension, static_cast<UINT>(page)) != Gdiplus::Ok) return nullptr;
    const int w = static_cast<int>(file->GetWidth());
    const int h = static_cast<int>(file->GetHeight());
    if (w <= 0 || h <= 0) return nullptr;
    Picture copy(new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB));
    if (!copy || copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData from = {}, to = {};
    if (file->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &from) != Gdiplus::Ok) return nullptr;
    // The file's pixels are already locked here, so this way out has to unlock them.
    if (copy->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &to) != Gdiplus::Ok) {
        file->UnlockBits(&from);
        return nullptr;
    }
    // Rows are copied one at a time because the two bitmaps may have different strides; only the w
    // * 4 bytes of pixels are taken.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<BYTE*>(to.Scan0) + static_cast<ptrdiff_t>(y) * to.Stride,
                    static_cast<const BYTE*>(from.Scan0) + static_cast<ptrdiff_t>(y) * from.Stride,
                    static_cast<size_t>(w) * 4);
    copy->UnlockBits(&to);
    file->UnlockBits(&from);
    return copy;
}

namespace {

// A top-down 32-bit section holding the picture's premultiplied pixels, as
// UpdateLayeredWindow wants them.
HBITMAP PremultipliedSection(Gdiplus::Bitmap* picture, HDC reference) {
    const int w = static_cast<int>(picture->GetWidth());
    const int h = static_cast<int>(picture->GetHeight());
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the first row in memory the top one, the order in which the loop
    // below writes the rows.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The section passes to the caller, which has to delete it.
    HBITMAP section = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) return section;
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData data = {};
    if (picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) == Gdiplus::Ok) {
        // A 32-bit row needs no padding, so row y of the section starts at y * w * 4, while the
        // locked picture has its own stride.
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<BYTE*>(bits) + static_cast<ptrdiff_t>(y) * w * 4,
                        static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                        static_cast<size_t>(w) * 4);
        picture->UnlockBits(&data);
    }
    ::GdiFlush();
    return section;
}

}  // namespace

}  // namespace osdview

ImageViewerImp::ImageViewerImp() = default;

ImageViewerImp::~ImageViewerImp() {
    m_pMainImage.reset();
    m_pHotkeyImage.reset();
    m_pLevelImage.reset();
    m_pWaitImage.reset();
    m_pRadioPositions.reset();
    m_displayDc.reset();
    Clear();
}

// Must run before any placing or drawing. It records the window's client size as the base size,
// renews the display context, drops pictures from earlier use and opens the two picture files by
// the names held in the viewer, so relative names need the current directory set beforehand.
void ImageViewerImp::InitViewer(HWND window) {
    m_hWnd = window;
    RECT client = {};
    ::GetClientRect(window, &client);
    m_nBaseWidth = client.right;
    m_nBaseHeight = client.bottom;
    m_displayDc.reset();
    m_displayDc.reset(::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    for (auto& row : m_Table)
        for (auto& page : row) page.reset();
    for (auto& position : m_FirstPositions) position = {};
    for (auto& slot : m_Slots) slot.reset();
    m_pMainImage.reset();
    m_pWaitImage.reset();
    m_pHotkeyImage = osdview::LoadPictureFile(hotkey_file_.c_str());
    m_pLevelImage = osdview::LoadPictureFile(level_file_.c_str());
    m_pRadioPositions.reset();
}

// Drops the copied pages only; the loaded picture files stay.
void ImageViewerImp::FreeImgResource() {
    try {
        for (auto& row : m_Table)
            for (auto& page : row) page.reset();
        for (auto& slot : m_Slots) slot.reset();
    } catch (...) {
        osdview::ReportOsd("FreeImgResource()");
    }
}

// A missing ERASE counts as 1. With 0 the placement methods and Recenter do nothing, so the window
// keeps its place and is repainted there.
bool ImageViewerImp::ErasesBeforeDrawing() const {
    int erase = 1;
    getValue("ERASE", erase);
    return erase != 0;
}

// Hides the window and moves it at its base size; whoever calls this has to show it again.
// Recenter later fits it to the picture.
int ImageViewerImp::PlaceCentered(int kind) {
    if (!ErasesBeforeDrawing()) return 1;
    const int screen_w = ::GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = ::GetSystemMetrics(SM_CYSCREEN);
    ::ShowWindow(m_hWnd, SW_HIDE);
    const int x = screen_w / 2 - m_nBaseWidth / 2;
    // On a 1920 x 1080 screen a 400 x 300 base gives x = 760 and y = 390, or 460 with the centred
    // offsets. On the Windows 7 build with those offsets, kind 2 gives 453 and kind 11 gives 510.
    int y = screen_h / 2 - m_nBaseHeight / 2 + (centred_offsets_ ? 70 : 0);
    if (centred_offsets_ && build_ == osdview::OsdBuild::kWindows7) {
        if (kind == 2) y = screen_h / 2 - m_nBaseHeight / 2 + 63;
        if (kind == 11) y = screen_h / 2 - 30;
    }
    ::MoveWindow(m_hWnd, x, y, m_nBaseWidth, m_nBaseHeight, TRUE);
    return 1;
}

// Needs the picture size, so UsePage has to come first.
int ImageViewerImp::PlaceAtWorkAreaCorner() {
    if (!ErasesBeforeDrawing()) return 1;
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::ShowWindow(m_hWnd, SW_HIDE);
    // The work area's right and bottom are screen coordinates already.
    ::MoveWindow(m_hWnd, work.right - m_nPicWidth, work.bottom - m_nPicHeight, m_nPicWidth, m_nPicHeight, TRUE);
    return 1;
}

// Changes the width from base to picture size around the same centre: left 760, base width 400 and
// picture width 300 give 760 + 200 - 150 = 810. The sum takes the window to be at its base width,
// so PlaceCentered must run again before the next call, or the window drifts sideways.
void ImageViewerImp::Recenter() {
    if (!ErasesBeforeDrawing()) return;
    RECT window = {};
    ::GetWindowRect(m_hWnd, &window);
    ::MoveWindow(m_hWnd, m_nBaseWidth / 2 + window.left - m_nPicWidth / 2, window.top, m_nPicWidth, m_nPicHeight,
                 FALSE);
}

void ImageViewerImp::SetShapeWnd(HDC memory_dc) {
    try {
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        // The present window position is passed back in, so painting does not move the window,
        // while the size becomes that of the picture.
        POINT destination = {window.left, window.top};
        SIZE size = {m_nPicWidth, m_nPicHeight};
        POINT source = {0, 0};
        // Constant alpha is full, which leaves transparency to the pixels' own premultiplied
        // alpha.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (!::UpdateLayeredWindow(m_hWnd, nullptr, &destination, &size, memory_dc, &source, 0, &blend, ULW_ALPHA)) {
            char text[64];
            std::snprintf(text, sizeof text, "fail: SetShapeWnd (errorCode=%lu)", ::GetLastError());
            osdview::ReportOsd(text);
        }
    } catch (...) {
        osdview::ReportOsd("CHKIconWindowDlg::SetShapeWnd()");
    }
}

// Makes a page the file's active frame. The size is written only on success, so a caller's preset
// value survives a failure.
bool ImageViewerImp::SelectPage(Gdiplus::Bitmap* file, int page, SIZE* size) {
    if (!file || page < 0 || file->GetLastStatus() != Gdiplus::Ok) return false;
    m_FrameDimension = Gdiplus::FrameDimensionPage;
    if (file->SelectActiveFrame(&m_FrameDimension, static_cast<UINT>(page)) != Gdiplus::Ok) return false;
    if (size) *size = {static_cast<LONG>(file->GetWidth()), static_cast<LONG>(file->GetHeight())};
    return true;
}

// On failure the previous picture size is kept.
bool ImageViewerImp::UsePage(Gdiplus::Bitmap* file, int page) {
    SIZE size = {};
    if (!SelectPage(file, page, &size)) return false;
    m_nPicWidth = size.cx;
    m_nPicHeight = size.cy;
    return true;
}

void ImageViewerImp::Render(Gdiplus::Bitmap* file, int background_page, const Overlay* overlays, int count) {
    osdview::Picture background = osdview::TakePage(file, background_page);
    Render(background.get(), overlays, count);
}

// Gives a fresh canvas of the background's size, or null without a background, in which case
// Render paints nothing and the window keeps its last content.
osdview::Picture ImageViewerImp::Canvas(Gdiplus::Bitmap* background) {
    if (!background) return nullptr;
    const int w = static_cast<int>(background->GetWidth());
    const int h = static_cast<int>(background->GetHeight());
    osdview::Picture composed(new Gdiplus::Bitmap(w, h, PixelFormat32bppPARGB));
    if (!composed || composed->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Graphics graphics(composed.get());
    // Source copy carries the background's alpha over as it is instead of blending it with the
    // empty canvas.
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    graphics.DrawImage(background, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
    return composed;
}

void ImageViewerImp::Render(Gdiplus::Bitmap* background, const Overlay* overlays, int count) {
    osdview::Picture composed = Canvas(background);
    if (!composed) return;
    {
        // This Graphics ends with the block, so the drawing is finished before Push reads the
        // pixels.
        Gdiplus::Graphics graphics(composed.get());
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        for (int i = 0; i < count; ++i) {
            const Overlay& overlay = overlays[i];
            // Callers pass null for a page that is absent or not wanted.
            if (!overlay.page) continue;
            if (overlay.clip)
                graphics.SetClip(Gdiplus::Rect(overlay.clip->left, overlay.clip->top,
                                               overlay.clip->right - overlay.clip->left,
                                               overlay.clip->bottom - overlay.clip->top));
            const int pw = static_cast<int>(overlay.page->GetWidth());
            const int ph = static_cast<int>(overlay.page->GetHeight());
            graphics.DrawImage(overlay.page, Gdiplus::Rect(overlay.x, overlay.y, pw, ph), 0, 0, pw, ph,
                               Gdiplus::UnitPixel);
            // Without this the clip would also cut the overlays that follow.
            if (overlay.clip) graphics.ResetClip();
        }
    }
    Push(composed.get());
}

void ImageViewerImp::Push(Gdiplus::Bitmap* composed) {
    const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(m_displayDc.get()));
    const ovel::UniqueBitmap section(osdview::PremultipliedSection(composed, m_displayDc.get()));
    if (memory && section) {
        // Declared last, so it ends first, while the context and the bitmap both still exist.
        const ovel::SelectGuard select(memory.get(), section.get());
        SetShapeWnd(memory.get());
    }
}

void ImageViewerImp::DrawIconFrame() {
    SelectPage(m_pHotkeyImage.get(), m_nIconPage, nullptr);
    Render(m_pHotkeyImage.get(), m_nIconPage, nullptr, 0);
}

// Ownership leaves the smart pointer here: the caller must delete the bitmap.
Gdiplus::Bitmap* ImageViewerImp::LoadImageFile(const wchar_t* path) { return osdview::LoadPictureFile(path).release(); }
