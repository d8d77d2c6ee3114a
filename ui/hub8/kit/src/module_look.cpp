/*
 * Keeps one shared font face, layout direction and text lookup, which callers read and replace
 * through free functions.
 */
#include <kit8/module_look.h>

#include <utility>

namespace kit8 {

namespace {

// Built on first call, so other static initialisers can use it.
std::wstring& FaceStore() {
    static std::wstring face = L"Segoe UI";
    return face;
}
int g_right_to_left = 0;
LanguageTextSource& TextSource() {
    static LanguageTextSource source;
    return source;
}

}  // namespace

// The reference reflects later SetUiFontFace calls.
const std::wstring& UiFontFace() { return FaceStore(); }
void SetUiFontFace(std::wstring face) { FaceStore() = std::move(face); }

int RightToLeftLayout() { return g_right_to_left; }
// Stores any nonzero value, such as -1, as 1.
void SetRightToLeftLayout(int rightToLeft) { g_right_to_left = rightToLeft ? 1 : 0; }

void SetLanguageTextSource(LanguageTextSource source) { TextSource() = std::move(source); }
// Yields an empty string while no source is set.
std::wstring LanguageText(const std::wstring& key) { return TextSource() ? TextSource()(key) : std::wstring(); }

}  // namespace kit8
