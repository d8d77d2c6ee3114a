// A picture of a module's resources or a picture file that is found when
// it is loaded and decoded when it is first asked for: most pictures a
// window loads (other states', hidden pages', scroll bars not shown) are
// not drawn before it shows, and many never. Held and used as a unique_ptr
// to the GDI+ picture; get(), ->, * and the test for null decode it first,
// through the kept pixels (picture_cache.h). One that cannot be decoded is
// null from then on.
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
        : m_module(module), m_id(id), m_decode(decode) {}
    // The file as it was found, decoded when it is first asked for.
    explicit BasicPicture(PictureFile file) : m_file(std::make_unique<const PictureFile>(std::move(file))) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    BasicPicture(BasicPicture<U>&& other) noexcept
        : m_decoded(std::move(other.m_decoded)),
          m_module(other.m_module),
          m_id(other.m_id),
          m_decode(std::exchange(other.m_decode, nullptr)),
          m_file(std::move(other.m_file)) {}
    // The moved-from picture is null, its decoding gone with the move.
    BasicPicture(BasicPicture&& other) noexcept
        : m_decoded(std::move(other.m_decoded)),
          m_module(other.m_module),
          m_id(other.m_id),
          m_decode(std::exchange(other.m_decode, nullptr)),
          m_file(std::move(other.m_file)) {}
    BasicPicture& operator=(BasicPicture&& other) noexcept {
        m_decoded = std::move(other.m_decoded);
        m_module = other.m_module;
        m_id = other.m_id;
        m_decode = std::exchange(other.m_decode, nullptr);
        m_file = std::move(other.m_file);
        return *this;
    }
    BasicPicture& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    T* get() const {
        Decode();
        return m_decoded.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset(T* decoded = nullptr) noexcept {
        m_decoded.reset(decoded);
        m_decode = nullptr;
        m_file.reset();
    }
    T* release() {
        Decode();
        return m_decoded.release();
    }
    // Whether a found resource or file still waits for its decoding.
    [[nodiscard]] bool Pending() const noexcept { return m_decode != nullptr || m_file != nullptr; }

private:
    template <typename U>
    friend class BasicPicture;

    void Decode() const {
        if (m_file) {
            const std::unique_ptr<const PictureFile> file = std::move(m_file);
            m_decoded.reset(DecodedPicture(*file).release());
            return;
        }
        if (!m_decode) return;
        const PictureDecoder decode = std::exchange(m_decode, nullptr);
        m_decoded.reset(DecodedPicture(m_module, m_id, decode).release());
    }

    mutable std::unique_ptr<T> m_decoded;
    HINSTANCE m_module = nullptr;
    UINT m_id = 0;
    mutable PictureDecoder m_decode = nullptr;  // set while the decoding is pending
    mutable std::unique_ptr<const PictureFile> m_file;  // likewise, for a file
};

template <typename T>
bool operator==(const BasicPicture<T>& picture, std::nullptr_t) {
    return !picture;
}
template <typename T>
bool operator!=(const BasicPicture<T>& picture, std::nullptr_t) {
    return static_cast<bool>(picture);
}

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
