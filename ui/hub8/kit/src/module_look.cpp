#include <kit8/module_look.h>

#include <utility>

namespace kit8 {

namespace {

std::wstring& FaceStore() {
    static std::wstring face = L"Segoe UI";
    return face;
}
int g_right_to_left = 0;

}  // namespace

const std::wstring& UiFontFace() { return FaceStore(); }
void SetUiFontFace(std::wstring face) { FaceStore() = std::move(face); }

int RightToLeftLayout() { return g_right_to_left; }
void SetRightToLeftLayout(int rightToLeft) { g_right_to_left = rightToLeft ? 1 : 0; }

}  // namespace kit8
