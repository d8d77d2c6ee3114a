#include <osdview/ImageViewer.h>

namespace {

constexpr int kAirplanePlacement = 6;
constexpr int kWaitLevels = 3;

bool PushesLevel(int level) { return level == 0 || level == 3; }

}  // namespace

int AnimationImageViewer::Prepare() {
    const int level = GetValue("LEVEL");
    const int max_level = GetValue("MAXLEVEL");
    if (max_level - level != kWaitLevels) return 1;
    m_pWaitImage = osdview::LoadPictureFile(L"ofxRFWait.dll");
    UsePage(m_pWaitImage.get(), 1);
    PlaceCentered(kAirplanePlacement);
    return 1;
}

void AnimationImageViewer::Draw() {
    const int level = GetValue("LEVEL");
    if (PushesLevel(level)) Recenter();
    // At the other levels the window keeps its picture.
    if (!SelectPage(m_pWaitImage.get(), level, nullptr) || !PushesLevel(level)) return;
    Render(m_pWaitImage.get(), level, nullptr, 0);
}
