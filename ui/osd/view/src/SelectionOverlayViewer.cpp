/*
 * Shows a selection as a background page with one overlay page for the chosen entry. Prepare asks
 * the derived viewer for a layout, loads its file and copies the pages into memory; Draw then
 * needs only INDEX to pick the overlay. The derived viewers differ just in file, placement kind,
 * error text and layout.
 */
#include <osdview/ImageViewer.h>

#include "stored_value.h"

using osdview::ValueOr;

int SelectionOverlayViewer::Prepare() {
    const Layout layout = ChooseLayout();
    m_pMainImage = osdview::LoadPictureFile(file_);
    // Clears the pages of the last layout; otherwise they would remain in slots that are -1 in the
    // new one.
    FreeImgResource();
    Gdiplus::Bitmap* file = m_pMainImage.get();
    // The picture takes the size of the last page taken; a file's pages
    // share one size.
    if (UsePage(file, layout.background)) m_Slots[0] = osdview::TakePage(file, layout.background);
    for (int slot = 0; slot < 4; ++slot) {
        const int page = layout.overlays[slot];
        if (page >= 0 && UsePage(file, page)) m_Table[0][slot] = osdview::TakePage(file, page);
    }
    m_nPlacementKind = kind_;
    PlaceCentered(kind_);
    return 1;
}

void SelectionOverlayViewer::Draw() {
    try {
        const int index = GetValue("INDEX");
        Recenter();
        // An INDEX outside the row, or one whose slot is empty, gives null, and the background is
        // drawn alone.
        Gdiplus::Bitmap* overlay = index >= 0 && index < kRowLength ? m_Table[0][index].get() : nullptr;
        const Overlay overlays[] = {{overlay, 0, 0, nullptr}};
        Render(m_Slots[0].get(), overlays, 1);
    } catch (...) {
        osdview::ReportOsd(failure_text_);
    }
}

MultiDisplayImageViewer::MultiDisplayImageViewer()
    : SelectionOverlayViewer(L"ofxDSMulti.dll", 10, "CHKIconWindowDlg::DrawMultiDisplaySwitchWnd()") {}

SelectionOverlayViewer::Layout MultiDisplayImageViewer::ChooseLayout() {
    const int displays = ValueOr(*this, "ALLDISPLAYDEVICENUMBER", -1);
    const int options = ValueOr(*this, "MAXINDEX", 0);
    // Both numbers form one key: 3 displays with 2 options make 32, where INDEX 0 shows page 3 and
    // INDEX 2 page 4. With both values missing the key is -10 and only the background is shown.
    switch (options + 10 * displays) {
        case 32: return {10, {3, -1, 4, -1}};
        case 33: return {10, {0, 1, 2, -1}};
        case 42:
        case 52: return {10, {8, -1, 9, -1}};
        case 43: return {10, {5, 6, 7, -1}};
        default: return {10, {-1, -1, -1, -1}};
    }
}

PowerSwitchImageViewer::PowerSwitchImageViewer()
    : SelectionOverlayViewer(L"ofxPWR.dll", 7, "CHKIconWindowDlg::DrawPWRSwitchWnd()") {}

SelectionOverlayViewer::Layout PowerSwitchImageViewer::ChooseLayout() {
    if (GetValue("MAXINDEX") == 3) return {7, {0, 1, 2, 3}};
    // Slot 1 has no page here, so INDEX 1 shows the bare background.
    return {7, {4, -1, 5, 6}};
}

TPPSImageViewer::TPPSImageViewer()
    : SelectionOverlayViewer(L"ofxTPPS.dll", 9, "CHKIconWindowDlg::DrawPointingStickSwitchWnd()") {}

SelectionOverlayViewer::Layout TPPSImageViewer::ChooseLayout() { return {3, {0, 1, 2, -1}}; }

TurboModeImageViewer::TurboModeImageViewer()
    : SelectionOverlayViewer(L"ofxTurbo.dll", 12, "CHKIconWindowDlg::DrawTurboModeSwitchWnd()") {}

SelectionOverlayViewer::Layout TurboModeImageViewer::ChooseLayout() { return {3, {0, 1, 2, -1}}; }
