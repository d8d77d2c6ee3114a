#include <ovelui/picture_cache.h>

#include <ovel/open_trace.h>
#include <ovelui/png_resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace ovelui {

namespace {

// A decoded picture's pixels in its own pixel format, with what else
// drawing it reads: palette and resolution.
struct Pixels {
    UINT width = 0;
    UINT height = 0;
    Gdiplus::PixelFormat format = PixelFormat32bppARGB;
    UINT rowBytes = 0;
    Gdiplus::REAL dpiX = 96;
    Gdiplus::REAL dpiY = 96;
    std::vector<BYTE> bits;     // rows of rowBytes, top down
    std::vector<BYTE> palette;  // a ColorPalette, for indexed formats
};

struct Key {
    HINSTANCE module;
    UINT id;
    PictureDecoder decode;  // a picture of another kind may have the same id
};

struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
        if (a.module != b.module) return std::less<HINSTANCE>()(a.module, b.module);
        if (a.id != b.id) return a.id < b.id;
        return std::less<PictureDecoder>()(a.decode, b.decode);
    }
};

struct KeptPictures {
    std::mutex lock;
    bool keep = false;
    std::map<Key, std::unique_ptr<const Pixels>, KeyLess> pixels;  // null: could not be decoded
};

KeptPictures& Kept() {
    static KeptPictures kept;
    return kept;
}

// Copies rows between a locked bitmap and packed rows.
void CopyRows(const Gdiplus::BitmapData& locked, BYTE* packed, UINT rowBytes, bool toPacked) {
    for (UINT y = 0; y < locked.Height; ++y) {
        BYTE* row = static_cast<BYTE*>(locked.Scan0) + static_cast<INT_PTR>(y) * locked.Stride;
        BYTE* out = packed + static_cast<size_t>(y) * rowBytes;
        if (toPacked)
            std::memcpy(out, row, rowBytes);
        else
            std::memcpy(row, out, rowBytes);
    }
}

std::unique_ptr<const Pixels> ReadPixels(Gdiplus::Bitmap& bitmap) {
    auto pixels = std::make_unique<Pixels>();
    pixels->width = bitmap.GetWidth();
    pixels->height = bitmap.GetHeight();
    pixels->format = bitmap.GetPixelFormat();
    pixels->rowBytes = (pixels->width * Gdiplus::GetPixelFormatSize(pixels->format) + 7) / 8;
    pixels->dpiX = bitmap.GetHorizontalResolution();
    pixels->dpiY = bitmap.GetVerticalResolution();
    if (pixels->width == 0 || pixels->height == 0 || pixels->rowBytes == 0) return nullptr;
    pixels->bits.resize(static_cast<size_t>(pixels->rowBytes) * pixels->height);
    Gdiplus::Rect area(0, 0, static_cast<INT>(pixels->width), static_cast<INT>(pixels->height));
    Gdiplus::BitmapData locked{};
    if (bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, pixels->format, &locked) != Gdiplus::Ok) return nullptr;
    CopyRows(locked, pixels->bits.data(), pixels->rowBytes, true);
    if (bitmap.UnlockBits(&locked) != Gdiplus::Ok) return nullptr;
    if (Gdiplus::IsIndexedPixelFormat(pixels->format)) {
        const INT size = bitmap.GetPaletteSize();
        if (size <= 0) return nullptr;
        pixels->palette.resize(static_cast<size_t>(size));
        if (bitmap.GetPalette(reinterpret_cast<Gdiplus::ColorPalette*>(pixels->palette.data()), size) != Gdiplus::Ok)
            return nullptr;
    }
    return pixels;
}

BitmapPtr Build(const Pixels& pixels) {
    BitmapPtr bitmap(new Gdiplus::Bitmap(static_cast<INT>(pixels.width), static_cast<INT>(pixels.height),
                                         pixels.format));
    if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Rect area(0, 0, static_cast<INT>(pixels.width), static_cast<INT>(pixels.height));
    Gdiplus::BitmapData locked{};
    if (bitmap->LockBits(&area, Gdiplus::ImageLockModeWrite, pixels.format, &locked) != Gdiplus::Ok) return nullptr;
    CopyRows(locked, const_cast<BYTE*>(pixels.bits.data()), pixels.rowBytes, false);
    if (bitmap->UnlockBits(&locked) != Gdiplus::Ok) return nullptr;
    if (!pixels.palette.empty() &&
        bitmap->SetPalette(reinterpret_cast<const Gdiplus::ColorPalette*>(pixels.palette.data())) != Gdiplus::Ok)
        return nullptr;
    if (bitmap->SetResolution(pixels.dpiX, pixels.dpiY) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

BitmapPtr Checked(Gdiplus::Bitmap* bitmap) {
    BitmapPtr owned(bitmap);
    if (owned && owned->GetLastStatus() != Gdiplus::Ok) owned.reset();
    return owned;
}

const char* Traced(const char* what, UINT id, char (&text)[32]) {
    if (ovel::OpenTrace::Enabled()) std::snprintf(text, sizeof text, "%s %u", what, id);
    return text;
}

}  // namespace

BitmapPtr DecodePngResource(HINSTANCE module, UINT id) {
    IStream* stream = PngResourceStream(module, id);
    if (!stream) return nullptr;
    BitmapPtr bitmap = Checked(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();  // GDI+ holds its own reference while it needs one
    return bitmap;
}

BitmapPtr DecodeBitmapResource(HINSTANCE module, UINT id) {
    if (id == 0) return nullptr;
    return Checked(Gdiplus::Bitmap::FromResource(module, MAKEINTRESOURCEW(id)));
}

void KeepDecodedPictures(bool keep) {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.keep = keep;
}

BitmapPtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode) {
    char text[32] = "";
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.keep) {
        ovel::OpenTraceScope traced(Traced("decode", id, text));
        return decode(module, id);
    }
    auto found = kept.pixels.find({module, id, decode});
    if (found == kept.pixels.end()) {
        ovel::OpenTraceScope traced(Traced("decode", id, text));
        BitmapPtr decoded = decode(module, id);
        if (!decoded) {
            kept.pixels.emplace(Key{module, id, decode}, nullptr);
        } else if (auto pixels = ReadPixels(*decoded)) {
            kept.pixels.emplace(Key{module, id, decode}, std::move(pixels));
        }  // pixels that cannot be read are not kept: the next load decodes again
        return decoded;
    }
    if (!found->second) return nullptr;
    ovel::OpenTraceScope traced(Traced("picture", id, text));
    if (BitmapPtr built = Build(*found->second)) return built;
    return decode(module, id);  // no bitmap could be built: decoded as without keeping
}

}  // namespace ovelui
