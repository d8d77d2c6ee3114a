// Font families by name, looked up once while a window is open: GDI+'s
// look-up of a family by name is most of what a font costs, and a window's
// drawings make their fonts from a handful of families. Off unless switched
// on; the kept families go when it is switched off, which must happen
// before GDI+ is shut down. One set per module that links this.
#pragma once

#include <ovelui/gdiplus_headers.h>

#include <memory>

namespace ovelui {

// Starts keeping the families looked up, or ends it and frees them.
void KeepFontFamilies(bool keep);

// A family for one drawing: the kept one while families are kept,
// otherwise one of its own. Null when the name has no family (and, where
// asked for, no generic sans serif either).
class FontFamilyRef {
public:
    FontFamilyRef() noexcept = default;
    FontFamilyRef(const Gdiplus::FontFamily* kept, std::unique_ptr<Gdiplus::FontFamily> own) noexcept
        : m_own(std::move(own)), m_family(m_own ? m_own.get() : kept) {}

    [[nodiscard]] const Gdiplus::FontFamily* get() const noexcept { return m_family; }
    const Gdiplus::FontFamily& operator*() const noexcept { return *m_family; }
    explicit operator bool() const noexcept { return m_family != nullptr; }

private:
    std::unique_ptr<Gdiplus::FontFamily> m_own;
    const Gdiplus::FontFamily* m_family = nullptr;
};

// The family `name`; null when there is none.
FontFamilyRef FindFontFamily(const wchar_t* name);
// The family `name`, or the generic sans serif when there is none.
FontFamilyRef FontFamilyOrGeneric(const wchar_t* name);

// A font of the family `name` in pixels, as GDI+'s font by family name
// makes it: no font (a status other than Ok) when the family is missing.
Gdiplus::Font PixelFont(const wchar_t* name, Gdiplus::REAL size, INT style);

}  // namespace ovelui
