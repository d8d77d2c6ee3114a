#include <ovelui/picture_cache.h>

#include <ovel/open_trace.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovelui/png_resource.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ovelui {

namespace {

// A heap of its own: what it holds goes back to the system with it, where
// the process heap would keep the pages of freed pixels.
class PixelHeap {
public:
    PixelHeap() noexcept : heap_(::HeapCreate(0, 0, 0)) {}
    ~PixelHeap() {
        if (heap_) ::HeapDestroy(heap_);
    }
    PixelHeap(const PixelHeap&) = delete;
    PixelHeap& operator=(const PixelHeap&) = delete;

    BYTE* Allocate(size_t bytes) noexcept { return heap_ ? static_cast<BYTE*>(::HeapAlloc(heap_, 0, bytes)) : nullptr; }

private:
    HANDLE heap_;
};

// A decoded picture's pixels in its own pixel format, with what else
// drawing it reads: palette and resolution.
struct Pixels {
    UINT width = 0;
    UINT height = 0;
    Gdiplus::PixelFormat format = PixelFormat32bppARGB;
    UINT rowBytes = 0;
    Gdiplus::REAL dpiX = 96;
    Gdiplus::REAL dpiY = 96;
    BYTE* bits = nullptr;       // rows of rowBytes, top down, in the heap of their set
    std::vector<BYTE> palette;  // a ColorPalette, for indexed formats

    size_t Bytes() const noexcept { return static_cast<size_t>(rowBytes) * height; }
};

// A resource of a module, by its decoder (a picture of another kind may
// have the same id), or a file.
struct Key {
    HINSTANCE module = nullptr;
    UINT id = 0;
    PictureDecoder decode = nullptr;
    PictureFile file;  // no path for a resource
};

struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
        if (a.module != b.module) return std::less<HINSTANCE>()(a.module, b.module);
        if (a.id != b.id) return a.id < b.id;
        if (a.decode != b.decode) return std::less<PictureDecoder>()(a.decode, b.decode);
        return std::tie(a.file.path, a.file.size, a.file.written) < std::tie(b.file.path, b.file.size, b.file.written);
    }
};

// A kept picture: its pixels, or none when it could not be decoded; and
// whether this open's opening path drew it.
struct Entry {
    bool decoded = false;
    Pixels pixels;
    bool drawnOpening = false;
};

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

// The pixels of pictures, in a heap of their own.
class PixelSet {
public:
    Entry* Find(const Key& key) {
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second;
    }
    // Keeps the bitmap's pixels; false when they cannot be read (nothing
    // is kept).
    bool Keep(const Key& key, Gdiplus::Bitmap& bitmap, bool drawnOpening);
    void KeepUndecodable(const Key& key) { entries_.emplace(key, Entry{}); }
    // Keeps a copy of pixels of another set.
    void KeepCopy(const Key& key, const Pixels& pixels);
    size_t Bytes() const noexcept { return bytes_; }
    template <typename Visit>
    void ForEach(Visit visit) {
        for (auto& [key, entry] : entries_) visit(key, entry);
    }

private:
    Entry* Add(const Key& key, const Pixels& shape);

    PixelHeap heap_;  // before the entries, which point into it
    std::map<Key, Entry, KeyLess> entries_;
    size_t bytes_ = 0;
};

Entry* PixelSet::Add(const Key& key, const Pixels& shape) {
    Entry entry{true, shape, false};
    entry.pixels.bits = heap_.Allocate(shape.Bytes());
    if (!entry.pixels.bits) return nullptr;
    bytes_ += shape.Bytes();
    return &entries_.insert_or_assign(key, std::move(entry)).first->second;
}

bool PixelSet::Keep(const Key& key, Gdiplus::Bitmap& bitmap, bool drawnOpening) {
    Pixels shape;
    shape.width = bitmap.GetWidth();
    shape.height = bitmap.GetHeight();
    shape.format = bitmap.GetPixelFormat();
    shape.rowBytes = (shape.width * Gdiplus::GetPixelFormatSize(shape.format) + 7) / 8;
    shape.dpiX = bitmap.GetHorizontalResolution();
    shape.dpiY = bitmap.GetVerticalResolution();
    if (shape.width == 0 || shape.height == 0 || shape.rowBytes == 0) return false;
    if (Gdiplus::IsIndexedPixelFormat(shape.format)) {
        const INT size = bitmap.GetPaletteSize();
        if (size <= 0) return false;
        shape.palette.resize(static_cast<size_t>(size));
        if (bitmap.GetPalette(reinterpret_cast<Gdiplus::ColorPalette*>(shape.palette.data()), size) != Gdiplus::Ok)
            return false;
    }
    Gdiplus::Rect area(0, 0, static_cast<INT>(shape.width), static_cast<INT>(shape.height));
    Gdiplus::BitmapData locked{};
    if (bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, shape.format, &locked) != Gdiplus::Ok) return false;
    Entry* entry = Add(key, shape);
    if (entry) {
        CopyRows(locked, entry->pixels.bits, shape.rowBytes, true);
        entry->drawnOpening = drawnOpening;
    }
    // Pixels read while unlocking failed are still whole: the read is done.
    bitmap.UnlockBits(&locked);
    return entry != nullptr;
}

void PixelSet::KeepCopy(const Key& key, const Pixels& pixels) {
    if (Entry* entry = Add(key, pixels)) std::memcpy(entry->pixels.bits, pixels.bits, pixels.Bytes());
}

BitmapPtr Build(const Pixels& pixels) {
    BitmapPtr bitmap(new Gdiplus::Bitmap(static_cast<INT>(pixels.width), static_cast<INT>(pixels.height),
                                         pixels.format));
    if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Rect area(0, 0, static_cast<INT>(pixels.width), static_cast<INT>(pixels.height));
    Gdiplus::BitmapData locked{};
    if (bitmap->LockBits(&area, Gdiplus::ImageLockModeWrite, pixels.format, &locked) != Gdiplus::Ok) return nullptr;
    CopyRows(locked, pixels.bits, pixels.rowBytes, false);
    if (bitmap->UnlockBits(&locked) != Gdiplus::Ok) return nullptr;
    if (!pixels.palette.empty() &&
        bitmap->SetPalette(reinterpret_cast<const Gdiplus::ColorPalette*>(pixels.palette.data())) != Gdiplus::Ok)
        return nullptr;
    if (bitmap->SetResolution(pixels.dpiX, pixels.dpiY) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

void CALLBACK OpeningPathDrawn(HWND, UINT, UINT_PTR, DWORD) { EndOpeningPath(); }

struct KeptPictures {
    KeptPictures() = default;
    KeptPictures(const KeptPictures&) = delete;
    KeptPictures& operator=(const KeptPictures&) = delete;
    // A module freed with a session open leaves no timer that would call
    // into it.
    ~KeptPictures() { StopOpeningTimer(); }

    void StopOpeningTimer() noexcept {
        if (openingTimer) ::KillTimer(nullptr, std::exchange(openingTimer, 0));
    }
    PixelSet& ThisOpen() {
        if (!thisOpen) thisOpen = std::make_unique<PixelSet>();
        return *thisOpen;
    }
    PixelSet& NextOpens() {
        if (!nextOpens) nextOpens = std::make_unique<PixelSet>();
        return *nextOpens;
    }

    std::mutex lock;
    std::atomic<bool> session{false};
    std::atomic<bool> refusing{false};  // a window without GDI+ is open
    bool opening = false;  // the opening path is being drawn
    UINT_PTR openingTimer = 0;
    std::unique_ptr<PixelSet> nextOpens;  // what the last opening path drew
    std::unique_ptr<PixelSet> thisOpen;   // drawn after it, and what could not be decoded
};

KeptPictures& Kept() {
    static KeptPictures kept;
    return kept;
}

// A session, or a window without GDI+, is open.
bool WindowOpen() noexcept {
    const KeptPictures& kept = Kept();
    return kept.session || kept.refusing;
}

// What the last opening path drew and this one did not goes, in a set made
// afresh: the heap of the old one would keep the freed pages.
void KeepOnlyTheOpeningPath(KeptPictures& kept) {
    if (!kept.nextOpens) return;
    bool dropped = false;
    kept.nextOpens->ForEach([&](const Key&, Entry& entry) { dropped = dropped || !entry.drawnOpening; });
    if (dropped) {
        auto fresh = std::make_unique<PixelSet>();
        kept.nextOpens->ForEach([&](const Key& key, const Entry& entry) {
            if (entry.drawnOpening) fresh->KeepCopy(key, entry.pixels);
        });
        kept.nextOpens = std::move(fresh);
    }
    kept.nextOpens->ForEach([](const Key&, Entry& entry) { entry.drawnOpening = false; });
}

BitmapPtr Checked(Gdiplus::Bitmap* bitmap) {
    BitmapPtr owned(bitmap);
    if (owned && owned->GetLastStatus() != Gdiplus::Ok) owned.reset();
    return owned;
}

ULONGLONG Joined(DWORD high, DWORD low) { return static_cast<ULONGLONG>(high) << 32 | low; }

// What a trace line names a picture by.
std::string NameOf(const Key& key) {
    if (key.file.path.empty()) return std::to_string(key.id);
    const size_t slash = key.file.path.find_last_of(L"\\/");
    return ovel::Narrow(slash == std::wstring::npos ? key.file.path : key.file.path.substr(slash + 1));
}

// "<what> <name>", or nothing while the open trace is off.
std::string Traced(const char* what, const Key& key) {
    return ovel::OpenTrace::Enabled() ? what + (" " + NameOf(key)) : std::string();
}

// While a session is open, a bitmap of the pixels kept under `key`, or the
// picture `decode` makes, whose pixels are then kept if `unchanged()`
// still holds; otherwise the picture `decode` makes, unless a window
// without GDI+ is open or it was found in a window that has closed.
template <typename Decode, typename Unchanged>
BitmapPtr KeptOrDecoded(const Key& key, bool foundInWindowOpen, Decode decode, Unchanged unchanged) {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.session) {
        if (kept.refusing) {
            ovel::TraceFormat("pictures: picture %s of a window without GDI+: none made\n", NameOf(key).c_str());
            return nullptr;
        }
        if (foundInWindowOpen) {
            ovel::TraceFormat("pictures: picture %s of a closed window: none made without its GDI+\n",
                              NameOf(key).c_str());
            return nullptr;
        }
        const std::string decodeMark = Traced("decode", key);
        ovel::OpenTraceScope traced(decodeMark.c_str());
        return decode();
    }
    Entry* entry = kept.nextOpens ? kept.nextOpens->Find(key) : nullptr;
    if (entry) {
        entry->drawnOpening = entry->drawnOpening || kept.opening;
    } else if (kept.thisOpen) {
        entry = kept.thisOpen->Find(key);
    }
    if (entry) {
        if (!entry->decoded) return nullptr;
        const std::string buildMark = Traced("picture", key);
        ovel::OpenTraceScope traced(buildMark.c_str());
        if (BitmapPtr built = Build(entry->pixels)) return built;
        return decode();  // no bitmap could be built: decoded as without keeping
    }
    const std::string decodeMark = Traced("decode", key);
    ovel::OpenTraceScope traced(decodeMark.c_str());
    BitmapPtr decoded = decode();
    if (!unchanged()) return decoded;
    if (!decoded)
        kept.ThisOpen().KeepUndecodable(key);
    else  // pixels that cannot be read are not kept: the next load decodes again
        (kept.opening ? kept.NextOpens() : kept.ThisOpen()).Keep(key, *decoded, kept.opening);
    return decoded;
}

BitmapPtr DecodedResource(HINSTANCE module, UINT id, PictureDecoder decode, bool foundInWindowOpen) {
    return KeptOrDecoded(
        Key{module, id, decode, {}}, foundInWindowOpen, [&] { return decode(module, id); }, [] { return true; });
}

BitmapPtr DecodedFile(const PictureFile& file, bool foundInWindowOpen) {
    // Read at the first draw, not when it was found: pixels of a file
    // written since are not kept under the size and time it had then.
    return KeptOrDecoded(
        Key{nullptr, 0, nullptr, file}, foundInWindowOpen, [&] { return DecodePictureFile(file.path.c_str()); },
        [&] { return FindPictureFile(file.path.c_str()) == file; });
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

FoundPicture FoundResource(HINSTANCE module, UINT id, PictureDecoder decode) noexcept {
    return FoundPicture{module, id, decode, nullptr, WindowOpen()};
}

FoundPicture FoundFile(PictureFile file) {
    return FoundPicture{nullptr, 0, nullptr, std::make_unique<const PictureFile>(std::move(file)), WindowOpen()};
}

void StartPictureSession() {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.session || kept.refusing) return;
    kept.session = true;
    kept.opening = true;
    // WM_TIMER comes after every WM_PAINT the thread has waiting: the first
    // one is the open drawn.
    kept.openingTimer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &OpeningPathDrawn);
}

void RefusePictures() {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.session) return;
    kept.refusing = true;
}

void EndOpeningPath() {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.StopOpeningTimer();
    if (!kept.session || !kept.opening) return;
    kept.opening = false;
    ovel::OpenTrace::Mark("pictures: opening path drawn");
}

void EndPictureSession() {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.refusing = false;
    if (!kept.session) return;
    kept.StopOpeningTimer();
    kept.session = false;
    kept.opening = false;
    const size_t before = (kept.thisOpen ? kept.thisOpen->Bytes() : 0) + (kept.nextOpens ? kept.nextOpens->Bytes() : 0);
    kept.thisOpen.reset();
    KeepOnlyTheOpeningPath(kept);
    const size_t after = kept.nextOpens ? kept.nextOpens->Bytes() : 0;
    if (ovel::OpenTrace::Enabled()) {
        char text[96];
        std::snprintf(text, sizeof text, "pictures: %zu KB kept for the next open, %zu KB given back", after / 1024,
                      (before - after) / 1024);
        ovel::OpenTrace::Mark(text);
    }
}

bool PictureSessionOpen() { return Kept().session; }

bool DrawingOpeningPath() {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    return kept.session && kept.opening;
}

KeptPixelBytes KeptPixels() {
    KeptPictures& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    return {kept.nextOpens ? kept.nextOpens->Bytes() : 0, kept.thisOpen ? kept.thisOpen->Bytes() : 0};
}

BitmapPtr DecodedPicture(const FoundPicture& found) {
    if (found.file) return DecodedFile(*found.file, found.inWindowOpen);
    if (!found.decode) return nullptr;
    return DecodedResource(found.module, found.id, found.decode, found.inWindowOpen);
}

BitmapPtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode) {
    return DecodedResource(module, id, decode, false);
}

BitmapPtr DecodedPicture(const PictureFile& file) { return DecodedFile(file, false); }

}  // namespace ovelui
