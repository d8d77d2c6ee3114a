/*
 * Looks up GDI+ font families by name and, while keeping is on, shares each result through one
 * mutex-guarded map. A reference to a kept family only borrows it, so it must not be used after
 * keeping is switched off.
 */
#include <ovelui/font_families.h>

#include <map>
#include <mutex>
#include <string>

namespace ovelui {

namespace {

using FamilyPtr = std::unique_ptr<Gdiplus::FontFamily>;

struct KeptFamilies {
    std::mutex lock;
    bool keep = false;
    std::map<std::wstring, FamilyPtr> families;  // null: the name has none
};

KeptFamilies& Kept() {
    static KeptFamilies kept;
    return kept;
}

FamilyPtr LookUp(const wchar_t* name) {
    if (!name) return nullptr;
    auto family = std::make_unique<Gdiplus::FontFamily>(name);
    if (family->GetLastStatus() != Gdiplus::Ok) family.reset();
    return family;
}

}  // namespace

void KeepFontFamilies(bool keep) {
    KeptFamilies& kept = Kept();
    // Declared before the guard, so the families are destroyed after the lock is released.
    std::map<std::wstring, FamilyPtr> freed;
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.keep = keep;
    if (!keep) freed.swap(kept.families);
}

FontFamilyRef FindFontFamily(const wchar_t* name) {
    KeptFamilies& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.keep || !name) return FontFamilyRef(nullptr, LookUp(name));
    auto found = kept.families.find(name);
    // A failed look-up is stored as null too, so a missing name is searched for once.
    if (found == kept.families.end()) found = kept.families.emplace(name, LookUp(name)).first;
    return FontFamilyRef(found->second.get(), nullptr);
}

FontFamilyRef FontFamilyOrGeneric(const wchar_t* name) {
    FontFamilyRef family = FindFontFamily(name);
    if (family) return family;
    return FontFamilyRef(Gdiplus::FontFamily::GenericSansSerif(), nullptr);
}

Gdiplus::Font PixelFont(const wchar_t* name, Gdiplus::REAL size, INT style) {
    // The temporary reference lives until the Font is constructed, which covers a family it owns.
    return Gdiplus::Font(FindFontFamily(name).get(), size, style, Gdiplus::UnitPixel);
}

}  // namespace ovelui
