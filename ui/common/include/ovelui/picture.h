// A picture of a module's resources or a picture file that is found when
// it is loaded and decoded when it is first asked for: most pictures a
// window loads (other states', hidden pages', scroll bars not shown) are
// not drawn before it shows, and many never. Owned as a unique_ptr owns the
// GDI+ picture, and reached only through get(), which decodes it first
// through the kept pixels (picture_cache.h) and is null for a picture that
// cannot be decoded or is refused (a closed window's, a window's without
// GDI+): code that draws takes get() and checks that. There is no null
// test and no ->: a picture found is no picture decoded. Found() says
// whether it was found (or given decoded) and decodes nothing, for a test
// at load or in a destructor that leaves the decoding to the first draw.
#pragma once

#include <ovelui/picture_cache.h>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace ovelui {

template <typename T>
class BasicPicture {
public:
    BasicPicture() noexcept = default;
    BasicPicture(std::nullptr_t) noexcept {}
    // A picture decoded already, owned from now on.
    explicit BasicPicture(T* decoded) noexcept : m_decoded(decoded) {}
    // The resource `id` of `module`, which `decode` decodes when it is first
    // asked for.
    BasicPicture(HINSTANCE module, UINT id, PictureDecoder decode) noexcept
        : m_found(FoundResource(module, id, decode)) {}
    // The file as it was found, decoded when it is first asked for.
    explicit BasicPicture(PictureFile file) : m_found(FoundFile(std::move(file))) {}
    // Every move, of a picture of another kind too, is Take: the moved-from
    // picture holds nothing, its decoding gone with the move.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    BasicPicture(BasicPicture<U>&& other) noexcept {
        Take(other);
    }
    BasicPicture(BasicPicture&& other) noexcept { Take(other); }
    BasicPicture& operator=(BasicPicture&& other) noexcept {
        if (&other != this) Take(other);
        return *this;
    }
    BasicPicture& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    [[nodiscard]] T* get() const {
        Decode();
        return m_decoded.get();
    }
    // Found or given decoded; decodes nothing. Not whether get() has a
    // picture.
    [[nodiscard]] bool Found() const noexcept { return m_decoded != nullptr || m_found.Found(); }
    void reset(T* decoded = nullptr) noexcept {
        m_decoded.reset(decoded);
        m_found = FoundPicture{};
    }
    T* release() {
        Decode();
        return m_decoded.release();
    }
    // Whether a found resource or file still waits for its decoding.
    [[nodiscard]] bool Pending() const noexcept { return m_found.Found(); }

private:
    template <typename U>
    friend class BasicPicture;

    template <typename U>
    void Take(BasicPicture<U>& other) noexcept {
        m_decoded.reset(other.m_decoded.release());
        m_found = std::exchange(other.m_found, FoundPicture{});
    }

    void Decode() const {
        if (!m_found.Found()) return;
        const FoundPicture found = std::exchange(m_found, FoundPicture{});
        m_decoded.reset(DecodedPicture(found).release());
    }

    mutable std::unique_ptr<T> m_decoded;
    mutable FoundPicture m_found;  // while the decoding is pending
};

using Picture = BasicPicture<Gdiplus::Image>;
using BitmapPicture = BasicPicture<Gdiplus::Bitmap>;

// The "PNG" resource `id` of `module`, looked for now and decoded when first
// asked for; null when it is missing.
BitmapPicture FindPngPicture(HINSTANCE module, UINT id) noexcept;
// The bitmap resource `id` of `module` likewise (alpha is lost).
BitmapPicture FindBitmapPicture(HINSTANCE module, UINT id) noexcept;
// The picture file `path` (relative to the current folder) likewise; null
// when there is no such file.
BitmapPicture FindFilePicture(const wchar_t* path);

}  // namespace ovelui
