#include <widgets/resources.h>

#include <ovel/unique_handle.h>
#include <ovelmfc/app.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

widgets::StreamPtr LoadResourceStream(UINT id) {
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!found) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    DWORD size = ::SizeofResource(module, found);
    if (!bytes || !size) return nullptr;
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* target = ::GlobalLock(copy);
    if (!target) {
        ::GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    ::GlobalUnlock(copy);
    IStream* stream = nullptr;
    // The stream frees the block when it is released.
    if (::CreateStreamOnHGlobal(copy, TRUE, &stream) != S_OK || !stream) {
        ::GlobalFree(copy);
        return nullptr;
    }
    return widgets::StreamPtr(stream);
}

widgets::BitmapPtr LoadPngResource(UINT id) {
    widgets::StreamPtr stream = LoadResourceStream(id);
    if (!stream) return nullptr;
    widgets::BitmapPtr bitmap(Gdiplus::Bitmap::FromStream(stream.get()));
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}

widgets::ImagePtr LoadPngImage(UINT id) {
    widgets::StreamPtr stream = LoadResourceStream(id);
    if (!stream) return nullptr;
    widgets::ImagePtr image(Gdiplus::Image::FromStream(stream.get()));
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

widgets::BitmapPtr LoadBitmapResource(UINT id) {
    if (id == 0) return nullptr;
    widgets::BitmapPtr bitmap(Gdiplus::Bitmap::FromResource(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}

namespace {

// Rectangles gathered into one region in batches: ExtCreateRegion is fed at
// most kBatch rectangles at a time.
class RegionBuilder {
public:
    void Add(int left, int top, int right, int bottom) {
        rects_.push_back(RECT{left, top, right, bottom});
        if (rects_.size() == kBatch) Flush();
    }
    // The union of every rectangle added; null when none or out of memory.
    HRGN Finish() {
        Flush();
        return failed_ ? nullptr : result_.release();
    }

private:
    static constexpr size_t kBatch = 3000;

    void Flush() {
        if (rects_.empty() || failed_) return;
        std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rects_.size() * sizeof(RECT));
        auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
        header->dwSize = sizeof(RGNDATAHEADER);
        header->iType = RDH_RECTANGLES;
        header->nCount = static_cast<DWORD>(rects_.size());
        header->nRgnSize = static_cast<DWORD>(rects_.size() * sizeof(RECT));
        RECT bound = rects_.front();
        for (const RECT& r : rects_) ::UnionRect(&bound, &bound, &r);
        header->rcBound = bound;
        std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects_.data(), rects_.size() * sizeof(RECT));
        rects_.clear();
        HRGN part = ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                      reinterpret_cast<const RGNDATA*>(data.data()));
        if (!part) {
            failed_ = true;
            return;
        }
        if (!result_) {
            result_.reset(part);
            return;
        }
        ::CombineRgn(result_.get(), result_.get(), part, RGN_OR);
        ::DeleteObject(part);
    }

    std::vector<RECT> rects_;
    ovel::UniqueRegion result_;
    bool failed_ = false;
};

bool NearBlack(const RGBQUAD& q) { return q.rgbRed <= 16 && q.rgbGreen <= 16 && q.rgbBlue <= 16; }

}  // namespace

HRGN BitmapToRegion(HBITMAP bitmap) {
    if (!bitmap) return nullptr;
    BITMAP info = {};
    if (!::GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
    const int width = info.bmWidth, height = info.bmHeight;

    // A 32-bit top-down working copy, read row by row.
    BITMAPINFO copy_info = {};
    copy_info.bmiHeader.biSize = sizeof copy_info.bmiHeader;
    copy_info.bmiHeader.biWidth = width;
    copy_info.bmiHeader.biHeight = -height;
    copy_info.bmiHeader.biPlanes = 1;
    copy_info.bmiHeader.biBitCount = 32;
    copy_info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    ovel::UniqueBitmap copy(::CreateDIBSection(nullptr, &copy_info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ovel::UniqueMemoryDc source(::CreateCompatibleDC(nullptr));
    ovel::UniqueMemoryDc target(::CreateCompatibleDC(nullptr));
    if (!copy || !bits || !source || !target) return nullptr;
    {
        ovel::SelectGuard from(source.get(), bitmap);
        ovel::SelectGuard to(target.get(), copy.get());
        if (!::BitBlt(target.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY)) return nullptr;
    }
    ::GdiFlush();

    RegionBuilder dark;
    const auto* pixels = static_cast<const RGBQUAD*>(bits);
    for (int y = 0; y < height; ++y) {
        const RGBQUAD* row = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (!NearBlack(row[x])) {
                ++x;
                continue;
            }
            int first = x;
            while (x < width && NearBlack(row[x])) ++x;
            dark.Add(first, y, x, y + 1);
        }
    }
    ovel::UniqueRegion result(::CreateRectRgn(0, 0, width, height));
    if (!result) return nullptr;
    ovel::UniqueRegion runs(dark.Finish());
    if (runs) ::CombineRgn(result.get(), result.get(), runs.get(), RGN_XOR);
    return result.release();
}

void DrawThreePartImage(Gdiplus::Graphics& graphics, Gdiplus::Image* left, Gdiplus::Image* middle,
                        Gdiplus::Image* right, int leftX, int topY, int rightX) {
    if (!left || !middle || !right) return;
    const int left_width = static_cast<int>(left->GetWidth());
    const int right_width = static_cast<int>(right->GetWidth());
    graphics.DrawImage(left, leftX, topY, left_width, static_cast<int>(left->GetHeight()));
    graphics.DrawImage(right, rightX - right_width, topY, right_width, static_cast<int>(right->GetHeight()));
    const int middle_width = rightX - leftX - left_width - right_width;
    graphics.DrawImage(middle, leftX + left_width, topY, middle_width, static_cast<int>(middle->GetHeight()));
}

COLORREF ParseRgbString(const wchar_t* text) {
    unsigned parts[3] = {0, 0, 0};
    const wchar_t* p = text ? text : L"";
    for (unsigned& part : parts) {
        while (*p == L' ' || *p == L'\t') ++p;
        if (!*p) break;
        part = static_cast<unsigned>(std::wcstol(p, nullptr, 10)) & 0xFF;
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    return RGB(parts[0], parts[1], parts[2]);
}

std::wstring FormatRgbString(COLORREF colour) {
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%d %d %d", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}
