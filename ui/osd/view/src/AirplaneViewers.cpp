/*
 * Draws the pictures for switching the radios. One viewer steps through the pages of a wait
 * picture by level; the other shows the wireless LAN, wireless WAN and Bluetooth states, either as
 * one ready-made page or composed from single pages. Prepare loads the files and fixes the layout,
 * and Draw relies on what it left, so Prepare has to come first.
 */
#include <osdview/ImageViewer.h>

#include "stored_value.h"

namespace {

constexpr int kAirplanePlacement = 6;
constexpr int kWaitLevels = 3;

bool PushesLevel(int level) { return level == 0 || level == 3; }

}  // namespace

int AnimationImageViewer::Prepare() {
    const int level = GetValue("LEVEL");
    const int max_level = GetValue("MAXLEVEL");
    // Loads the file only three levels below the maximum: with MAXLEVEL 3, LEVEL 0 passes, while
    // levels 1 to 3 return here and leave m_pWaitImage for Draw to reuse.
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

namespace {

constexpr int kWirelessLan = 0;
constexpr int kBluetooth = 1;
constexpr int kWirelessWan = 2;
constexpr int kRadioOn = 1;
constexpr int kRadioAbsent = 2;

// One radio's index into the state array and its four page numbers in ofxRF.dll. The table's order
// sets the slots and differs from the state order: wireless WAN is state 2 but comes before
// Bluetooth, state 1.
struct RadioPages {
    int radio;
    int on_state, on_caption, off_state, off_caption;
};
// In slot order.
constexpr RadioPages kRadioPages[] = {
    {kWirelessLan, 11, 7, 10, 6},
    {kWirelessWan, 3, 5, 2, 4},
    {kBluetooth, 13, 9, 12, 8},
};
constexpr int kDividerPage = 14;
constexpr POINT kStatePositions[2] = {{78, 47}, {226, 47}};
constexpr POINT kCaptionPositions[2] = {{64, 7}, {218, 7}};
constexpr POINT kDividerPosition = {212, 7};

// The ready-made page by Bluetooth + 10 x wireless WAN + 100 x wireless LAN.
int ReadyMadePage(int key) {
    // The index is the page: key 101, with wireless LAN and Bluetooth on and WAN off, is found at
    // page 5. A key not listed gives page 0, the page for all radios off.
    static const int kKeys[] = {0, 1, 10, 11, 100, 101, 110, 111};
    for (int page = 0; page < 8; ++page)
        if (kKeys[page] == key) return page;
    return 0;
}

constexpr int kRowOff = 0;      // A
constexpr int kRowOn = 1;       // B
constexpr int kRowCaption = 2;  // C

}  // namespace

// A state never written (the result without its toggle) reads as a radio
// that is not present: nothing of it is drawn.
void RFImageViewer::ReadStates(int (&states)[kRadios]) const {
    for (int i = 0; i < kRadios; ++i) states[i] = osdview::EntryOr(*this, "WIRELESSSTATUS", i, kRadioAbsent);
}

int RFImageViewer::Prepare() {
    int states[kRadios];
    ReadStates(states);
    m_nLayoutMode = BuildRadioLayout(states);
    return 1;
}

int RFImageViewer::BuildRadioLayout(const int (&states)[kRadios]) {
    m_nPlacementKind = kAirplanePlacement;
    if (states[kWirelessLan] != kRadioAbsent && states[kBluetooth] != kRadioAbsent &&
        states[kWirelessWan] != kRadioAbsent) {
        m_pMainImage = osdview::LoadPictureFile(L"ofxRFfast.dll");
        if (!m_pMainImage) return kNoPicture;
        m_nReadyPage = ReadyMadePage(states[kBluetooth] + 10 * states[kWirelessWan] + 100 * states[kWirelessLan]);
        UsePage(m_pMainImage.get(), m_nReadyPage);
        PlaceCentered(kAirplanePlacement);
        return kReadyMade;
    }
    m_pMainImage = osdview::LoadPictureFile(L"ofxRF.dll");
    if (!m_pMainImage) return kNothing;
    FreeImgResource();
    Gdiplus::Bitmap* file = m_pMainImage.get();
    m_nSlotCount = 0;
    for (const RadioPages& radio : kRadioPages) {
        // An absent radio takes no slot, so the next present one moves up: without wireless LAN,
        // WAN gets slot 0 and Bluetooth slot 1.
        if (states[radio.radio] == kRadioAbsent) continue;
        const int slot = m_nSlotCount++;
        m_nSlotRadio[slot] = radio.radio;
        m_Table[kRowOn][slot] = osdview::TakePage(file, radio.on_state);
        m_Table[kRowOff][slot] = osdview::TakePage(file, radio.off_state);
        // Two captions per slot, on at the even column and off at the odd one: slot 1 uses columns
        // 2 and 3.
        m_Table[kRowCaption][2 * slot] = osdview::TakePage(file, radio.on_caption);
        m_Table[kRowCaption][2 * slot + 1] = osdview::TakePage(file, radio.off_caption);
        if (m_nSlotCount == 2) break;
    }
    if (m_nSlotCount == 0) return kNothing;
    // One present radio other than the wireless LAN takes the first slot of
    // the two-radio layout, without the divider.
    if (!UsePage(file, 0)) return kNothing;
    m_Slots[0] = osdview::TakePage(file, 0);
    m_FirstPositions[0] = kStatePositions[0];
    m_FirstPositions[1] = kStatePositions[1];
    m_pRadioPositions.reset(new POINT[kRadios]{kCaptionPositions[0], kCaptionPositions[1], kDividerPosition});
    PlaceCentered(kAirplanePlacement);
    return kComposed;
}

void RFImageViewer::Draw() {
    int states[kRadios];
    // The states are read again here, so the composed layout shows their current values, while the
    // slots and the ready-made page stay as Prepare chose them.
    ReadStates(states);
    if (m_nLayoutMode == kReadyMade)
        DrawRadioFast();
    else if (m_nLayoutMode == kComposed)
        DrawRadioComposite(states);
}

void RFImageViewer::DrawRadioFast() {
    Recenter();
    Render(m_pMainImage.get(), m_nReadyPage, nullptr, 0);
}

void RFImageViewer::DrawRadioComposite(const int (&states)[kRadios]) {
    Recenter();
    // Two slots with a state and a caption each, plus the divider: five at most.
    Overlay overlays[5] = {};
    int count = 0;
    for (int slot = 0; slot < m_nSlotCount; ++slot) {
        const bool on = states[m_nSlotRadio[slot]] == kRadioOn;
        overlays[count++] = {m_Table[on ? kRowOn : kRowOff][slot].get(), m_FirstPositions[slot].x,
                             m_FirstPositions[slot].y, nullptr};
        overlays[count++] = {m_Table[kRowCaption][2 * slot + (on ? 0 : 1)].get(), m_pRadioPositions[slot].x,
                             m_pRadioPositions[slot].y, nullptr};
    }
    // Declared outside the condition because the overlay keeps only a raw pointer; the page has to
    // live until Render is done.
    osdview::Picture divider;
    if (m_nSlotCount == 2) {
        divider = osdview::TakePage(m_pMainImage.get(), kDividerPage);
        overlays[count++] = {divider.get(), m_pRadioPositions[2].x, m_pRadioPositions[2].y, nullptr};
    }
    Render(m_Slots[0].get(), overlays, count);
}
