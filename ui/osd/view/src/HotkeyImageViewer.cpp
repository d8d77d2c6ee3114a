/*
 * Shows the on-screen picture for a hotkey: an icon, a battery percentage, a level bar or a
 * keyboard level. Prepare must run first, since it copies the stored values into members, picks
 * the starting page, takes the picture size from it and places the window. Draw then reads the map
 * code again and hands over to the matching drawing method, which ends in the base class's Render.
 */
#include <osdview/ImageViewer.h>

#include "stored_value.h"

#include <algorithm>

namespace {

using osdview::ValueOr;

bool IsLevelPictureCode(int map_code) { return map_code == 13 || map_code == 16 || map_code == 41; }

bool IsIndicatorCode(int map_code) {
    switch (map_code) {
        case 62: case 63: case 65: case 66: case 68: case 69: return true;
        default: return false;
    }
}

constexpr int kBatteryCode = 4;
constexpr int kBrightnessCode = 13;
constexpr int kVolumeCode = 16;
constexpr int kKeyboardLevelCode = 41;
constexpr int kCornerModel = 15;
constexpr int kAllInOne = 2;

}  // namespace

// Prepare and Draw both ask this, so a window put in the corner is not moved by Recenter
// afterwards.
bool HotkeyImageViewer::PlacesAtCorner(int map_code) const {
    const bool corner_machine = m_nModelName == kCornerModel || GetValue("PCTYPE") == kAllInOne;
    return corner_machine && IsIndicatorCode(map_code);
}

int HotkeyImageViewer::Prepare() {
    try {
        m_nModelName = ValueOr(*this, "MODELNAME", 0);
        m_nLevel = ValueOr(*this, "LEVEL", 0);
        const int map_code = ValueOr(*this, "MAPCODE", -1);
        m_nMaxKbdLevel = ValueOr(*this, "MAXKBDLEVEL", 8);
        m_nPlacementKind = 1;
        m_nIconPage = GetValue("MAPCODE_ICON", map_code);
        // The page comes before the placement because the corner position is worked out from the
        // picture size that UsePage sets.
        UsePage(IsLevelPictureCode(map_code) ? m_pLevelImage.get() : m_pHotkeyImage.get(), m_nIconPage);
        if (PlacesAtCorner(map_code))
            PlaceAtWorkAreaCorner();
        else
            PlaceCentered(m_nPlacementKind);
        return 1;
    } catch (...) {
        osdview::ReportOsd("fail: InitHotKeyIcon()");
        return 0;
    }
}

void HotkeyImageViewer::Draw() {
    const int map_code = GetValue("MAPCODE");
    if (map_code == -1) return;
    if (PlacesAtCorner(map_code))
        ::OutputDebugStringA("Scalar CapsLock type, SkipResizeWindow");
    else
        Recenter();
    switch (map_code) {
        case kBatteryCode: DrawLevelPercent(); break;
        case kKeyboardLevelCode: DrawKeyboardLevel(); break;
        case kBrightnessCode:
        case kVolumeCode: DrawLevelBar(map_code); break;
        default: DrawIconFrame(); break;
    }
}

void HotkeyImageViewer::DrawLevelPercent() {
    const int level = m_nLevel;
    // The first matching threshold wins, so 90 gives page 3, 75 gives page 5 and 15 gives page 2.
    if (level >= 90)
        m_nIconPage = 3;
    else if (level >= 60)
        m_nIconPage = 5;
    else if (level >= 40)
        m_nIconPage = 40;
    else if (level >= 16)
        m_nIconPage = 4;
    else
        m_nIconPage = 2;
    Gdiplus::Bitmap* file = m_pHotkeyImage.get();
    constexpr int kDigitZero = 6;
    constexpr int kPercentSign = 41;
    constexpr int kY = 92;
    osdview::Picture hundred = level == 100 ? osdview::TakePage(file, kDigitZero + 1) : nullptr;
    // Digit pages run on from page 6: level 75 takes page 13 for the 7 and page 11 for the 5.
    // Level 100 takes pages 7, 6 and 6; below that the hundreds overlay stays null and Render
    // skips it.
    osdview::Picture tens = osdview::TakePage(file, (level / 10) % 10 + kDigitZero);
    osdview::Picture units = osdview::TakePage(file, level % 10 + kDigitZero);
    osdview::Picture percent = osdview::TakePage(file, kPercentSign);
    const Overlay overlays[] = {
        {hundred.get(), 172, kY, nullptr},
        {tens.get(), 187, kY, nullptr},
        {units.get(), 203, kY, nullptr},
        {percent.get(), 219, kY, nullptr},
    };
    SelectPage(file, m_nIconPage, nullptr);
    Render(file, m_nIconPage, overlays, 4);
}

void HotkeyImageViewer::DrawLevelBar(int map_code) {
    Gdiplus::Bitmap* file = m_pLevelImage.get();
    SIZE background = {};
    SelectPage(file, m_nIconPage, &background);
    // Copied before the bar page is selected, since the file has just one active frame at a time.
    osdview::Picture back = osdview::TakePage(file, m_nIconPage);
    m_nBarPage = map_code == kBrightnessCode ? 1 : 3;
    SelectPage(file, m_nBarPage, nullptr);
    osdview::Picture bar = osdview::TakePage(file, m_nBarPage);
    // The bar is drawn from its left end and shows up to the level's width.
    const int reach = map_code == kBrightnessCode ? static_cast<int>(m_nLevel * 10.875 + 153) : m_nLevel * 9 + 121;
    const RECT clip = {0, 0, std::max(0, std::min(static_cast<int>(background.cx), reach)), background.cy};
    const Overlay overlays[] = {{bar.get(), map_code == kBrightnessCode ? 153 : 121, 79, &clip}};
    Render(back.get(), overlays, 1);
}

void HotkeyImageViewer::DrawKeyboardLevel() {
    int page;
    // Each scale has its own run of pages, and the remainder keeps a non-negative level inside it:
    // pages 13 to 17 here, 18 to 26 for model 23, 4 to 12 otherwise.
    if (m_nMaxKbdLevel == 4)
        page = m_nLevel % 5 + 13;
    else if (m_nModelName == 23)
        page = m_nLevel % 9 + 18;
    else
        page = m_nLevel % 9 + 4;
    SelectPage(m_pLevelImage.get(), page, nullptr);
    Render(m_pLevelImage.get(), page, nullptr, 0);
}
