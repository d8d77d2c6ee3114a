#include <ovelui/picture_cache.h>

#include <ovel/open_trace.h>
#include <ovel/text.h>
#include <ovelui/png_resource.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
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

struct FileLess {
    bool operator()(const PictureFile& a, const PictureFile& b) const {
        return std::tie(a.path, a.size, a.written) < std::tie(b.path, b.size, b.written);
    }
};

using PixelsPtr = std::unique_ptr<const Pixels>;  // null: could not be decoded

struct KeptPictures {
    std::mutex lock;
    bool keep = false;
    std::map<Key, PixelsPtr, KeyLess> pixels;
    std::map<PictureFile, PixelsPtr, FileLess> files;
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

ULONGLONG Joined(DWORD high, DWORD low) { return static_cast<ULONGLONG>(high) << 32 | low; }

// What the open trace names a picture by, when it is on.
std::string TraceName(UINT id) { return ovel::OpenTrace::Enabled() ? std::to_string(id) : std::string(); }
std::string TraceName(const PictureFile& file) {
    if (!ovel::OpenTrace::Enabled()) return {};
    const size_t slash = file.path.find_last_of(L"\\/");
    return ovel::Narrow(slash == std::wstring::npos ? file.path : file.path.substr(slash + 1));
}

// "<what> <name>", or nothing while the trace is off.
// "<what> <name>", or nothing while the trace is off.
std::string Traced(const char* what, const std::string& name) { return name.empty() ? name : what + (" " + name); }

// While pictures are kept, a bitmap of the pixels kept under `key` in
// `map`, or the picture `decode` makes, whose pixels are then kept under
// `key` if `unchanged()` still holds; otherwise the picture `decode` makes.
template <typename Map, typename Decode, typename Unchanged>
BitmapPtr KeptOrDecoded(Map KeptPictures::*map, const typename Map::key_type& key, const std::string& name,
                        Decode decode, Unchanged unchanged) {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    const std::string decodeMark = Traced("decode", name);
    if (!kept.keep) {
        ovel::OpenTraceScope traced(decodeMark.c_str());
        return decode();
    }
    Map& pixels = kept.*map;
    auto found = pixels.find(key);
    if (found == pixels.end()) {
        ovel::OpenTraceScope traced(decodeMark.c_str());
        BitmapPtr decoded = decode();
        if (!unchanged()) return decoded;
        if (!decoded) {
            pixels.emplace(key, nullptr);
        } else if (PixelsPtr read = ReadPixels(*decoded)) {
            pixels.emplace(key, std::move(read));
        }  // pixels that cannot be read are not kept: the next load decodes again
        return decoded;
    }
    if (!found->second) return nullptr;
    const std::string buildMark = Traced("picture", name);
    ovel::OpenTraceScope traced(buildMark.c_str());
    if (BitmapPtr built = Build(*found->second)) return built;
    return decode();  // no bitmap could be built: decoded as without keeping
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

std::optional<PictureFile> FindPictureFile(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA found{};
    if (!path || !::GetFileAttributesExW(path, GetFileExInfoStandard, &found) ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return std::nullopt;
    full.resize(length);
    return PictureFile{std::move(full), Joined(found.nFileSizeHigh, found.nFileSizeLow),
                       Joined(found.ftLastWriteTime.dwHighDateTime, found.ftLastWriteTime.dwLowDateTime)};
}

BitmapPtr DecodePictureFile(const wchar_t* path) { return Checked(Gdiplus::Bitmap::FromFile(path)); }

BitmapPtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode) {
    return KeptOrDecoded(
        &KeptPictures::pixels, Key{module, id, decode}, TraceName(id), [&] { return decode(module, id); },
        [] { return true; });
}

BitmapPtr DecodedPicture(const PictureFile& file) {
    // Read at the first draw, not when it was found: pixels of a file
    // written since are not kept under the size and time it had then.
    return KeptOrDecoded(
        &KeptPictures::files, file, TraceName(file), [&] { return DecodePictureFile(file.path.c_str()); },
        [&] { return FindPictureFile(file.path.c_str()) == file; });
}

}  // namespace ovelui
