/*
 * Draws the display switching choice: a row of up to five option pictures with the selected one
 * larger, its caption, and arrows when there are more options. The first Prepare turns the
 * connected display set into a list of modes, takes three pages for each from ofxDS.dll and works
 * out the positions; later calls mainly update the selection, until Reset asks for a new list.
 * Draw then composes the row five times with a short pause after each. The value MAXINDEX tells
 * whether the list is built.
 */
#include <osdview/ImageViewer.h>

#include "stored_value.h"

#include <algorithm>
#include <cstdio>

namespace osdview {

namespace {

void SleepPause(DWORD milliseconds) { ::Sleep(milliseconds); }
OsdPause g_pause = &SleepPause;

}  // namespace

// Null brings back the plain Sleep, so g_pause can be called without a check.
void SetOsdPause(OsdPause pause) { g_pause = pause ? pause : &SleepPause; }

}  // namespace osdview

namespace {

using osdview::ValueOr;

// Picture pages in ofxDS.dll for one mode code: the plain option, the selected one and its
// caption.
struct ModePages {
    int mode;
    int normal;
    int selected;
    int caption;
};

constexpr ModePages kModePages[] = {
    {1, 29, 15, 44},   {2, 8, 6, 40},     {3, 18, 16, 45},   {4, 59, 57, 55},   {5, 32, 30, 51},
    {8, 11, 9, 42},    {9, 22, 20, 47},   {16, 14, 12, 43},  {17, 26, 24, 49},  {18, 39, 38, 41},
    {25, 36, 34, 53},  {43, 61, 60, 56},  {49, 63, 62, 68},  {50, 66, 64, 69},  {259, 19, 17, 46},
    {261, 33, 31, 52}, {265, 23, 21, 48}, {273, 27, 25, 50}, {281, 37, 35, 54}, {306, 67, 65, 70},
};

// Set 2457 has pages of its own.
constexpr ModePages kSet2457Pages[] = {{1, 29, 15, 73}, {4, 59, 71, 75}, {5, 32, 30, 72}, {261, 33, 31, 74}};

// A single display without a profile: one page for normal and selected.
struct SinglePage {
    int set;
    int page;
};
constexpr SinglePage kSinglePages[] = {{1, 28}, {2, 7}, {4, 58}, {8, 10}, {16, 13}};

// The modes offered for one set of connected displays. starter_count takes only the front of the
// list, so the order matters: set 7 offers all seven modes, but with IS_STARTER it stops after 1,
// 2, 4, 3, 5 and drops 259 and 261.
struct DisplaySet {
    int set;
    int starter_count;
    int count;
    int modes[13];
};

constexpr DisplaySet kSets[] = {
    {1, 1, 1, {1}},
    {2, 1, 1, {2}},
    {3, 3, 4, {1, 2, 3, 259}},
    {4, 1, 1, {4}},
    {5, 3, 4, {1, 4, 5, 261}},
    {6, 2, 2, {2, 4}},
    {7, 5, 7, {1, 2, 4, 3, 5, 259, 261}},
    {8, 1, 1, {8}},
    {9, 3, 4, {1, 8, 9, 265}},
    {10, 2, 2, {2, 8}},
    {11, 5, 7, {1, 2, 8, 3, 9, 259, 265}},
    {12, 2, 2, {4, 8}},
    {13, 5, 7, {1, 4, 8, 5, 9, 261, 265}},
    {14, 3, 3, {2, 4, 8}},
    {15, 7, 10, {1, 2, 4, 8, 3, 5, 9, 259, 261, 265}},
    {16, 1, 1, {16}},
    {17, 3, 4, {1, 16, 17, 273}},
    {18, 5, 7, {1, 2, 16, 3, 17, 259, 273}},
    {19, 5, 7, {1, 4, 16, 5, 17, 261, 273}},
    {20, 5, 7, {1, 8, 16, 9, 17, 265, 273}},
    {21, 7, 10, {1, 2, 8, 16, 3, 9, 17, 259, 265, 273}},
    {22, 7, 10, {1, 2, 4, 16, 3, 5, 17, 259, 261, 273}},
    {23, 7, 10, {1, 4, 8, 16, 5, 9, 17, 261, 265, 273}},
    {24, 10, 13, {1, 2, 4, 8, 16, 3, 5, 9, 17, 259, 261, 265, 273}},
    {25, 3, 4, {1, 43, 25, 281}},
    {26, 7, 7, {1, 43, 2, 25, 3, 281, 259}},
    {27, 7, 7, {1, 43, 8, 25, 9, 281, 265}},
    {29, 7, 7, {1, 43, 16, 25, 17, 281, 273}},
    {30, 7, 10, {1, 43, 2, 8, 25, 3, 9, 281, 259, 265}},
    {50, 3, 4, {1, 49, 50, 306}},
    {51, 5, 7, {1, 2, 49, 3, 50, 259, 306}},
    {52, 5, 7, {1, 8, 49, 9, 50, 265, 306}},
    {53, 5, 7, {1, 4, 49, 5, 50, 261, 306}},
    {54, 5, 7, {1, 49, 16, 50, 17, 306, 273}},
    {55, 5, 7, {1, 43, 49, 25, 50, 281, 306}},
    {56, 7, 10, {1, 2, 8, 49, 3, 9, 50, 259, 265, 306}},
    {57, 7, 10, {1, 2, 4, 49, 3, 5, 50, 259, 261, 306}},
    {58, 7, 10, {1, 2, 49, 16, 3, 50, 17, 259, 306, 273}},
    {59, 7, 10, {1, 2, 43, 49, 3, 25, 50, 259, 281, 306}},
    {2457, 3, 4, {1, 4, 5, 261}},
};

// Left edges by slot for a row of a given option count, and the page of its background. Slots past
// the count stay 0 and are not read.
struct RowGeometry {
    int normal_x[5];
    int selected_x[5];
    int background;
};

// By option count: 2, 3, 4, 5 or more.
constexpr RowGeometry kRows[] = {
    {{86, 248}, {56, 217}, 2},
    {{36, 157, 302}, {16, 136, 261}, 4},
    {{10, 99, 231, 329}, {2, 86, 184, 268}, 4},
    {{44, 134, 263, 354, 448}, {29, 117, 207, 297, 396}, 5},
};

constexpr int kNormalY = 90;
constexpr int kSelectedY = 56;
constexpr int kVisibleSlots = 5;
constexpr int kPasses = 5;
constexpr DWORD kPassPause = 5;
constexpr int kLeftArrowSlot = 5;
constexpr int kRightArrowSlot = 6;
// Must keep its entry in kModePages: BuildDisplayOptions dereferences what PagesOf finds for it.
constexpr int kProfileMode = 18;

const ModePages* PagesOf(int mode, bool set2457) {
    if (set2457)
        for (const ModePages& p : kSet2457Pages)
            if (p.mode == mode) return &p;
    for (const ModePages& p : kModePages)
        if (p.mode == mode) return &p;
    return nullptr;
}

// The x of a normal picture where the selection makes room for the larger
// selected one.
int OverrideX(int count, int selection, int slot, bool transition, int x) {
    if (count == 3 && selection == 0 && slot == 1) return 192;
    if (count == 4 && selection == 0 && slot == 1) return 141;
    if (count == 4 && selection == 3 && slot == 2) return 186;
    if (count < 5) return x;
    if (selection == 0 && slot == 1) return 172;
    if (selection == 3 && slot == 2) return 217;
    if (selection >= 4 && slot == 3) return 312;
    // Going from option 2 to option 4 of five (counted from 0), slot 2 stays at 263 during the
    // first four passes and jumps to 217 on the last.
    if (selection >= 4 && slot == 2 && !transition) return 217;
    if (selection >= 4 && slot == 4 && transition) return 217;
    return x;
}

}  // namespace

int DisplayImageViewer::Prepare() {
    // Taken before INDEX is read, so that Draw knows which option was selected last and can treat
    // it as in transition.
    m_nPrevSelection = m_nSelection;
    const int connected = ValueOr(*this, "CONNECTEDDISPLAY", 0);
    int current_mode = 0;
    getValue("CURRENTMODE", current_mode);  // read and not used
    const int profile = ValueOr(*this, "EXISTPROFILE", 0);
    const int built = ValueOr(*this, "MAXINDEX", -1);
    m_nStarter = ValueOr(*this, "IS_STARTER", 0);
    m_nSelection = GetValue("INDEX");
    // -1, also the default for a missing value, means there is no list yet. Storing the option
    // count afterwards keeps later calls from loading the pictures again. m_nStarter has to be set
    // by now because the list depends on it.
    if (built == -1) {
        InitDisplaySwitching(connected, profile);
        SetValue("MAXINDEX", m_nOptionCount);
        Recenter();
    }
    return 1;
}

// Marks the list as not built, so that the next Prepare reads the set anew. Without it a changed
// CONNECTEDDISPLAY has no effect.
void DisplayImageViewer::Reset() {
    SetValue("MAXINDEX", -1);
    m_nSelection = 0;
}

void DisplayImageViewer::InitDisplaySwitching(int connected, int profile) {
    try {
        m_pMainImage = osdview::LoadPictureFile(L"ofxDS.dll");
        if (!m_pMainImage) m_pMainImage = osdview::LoadPictureFile(L"ofxDS.dll");
        m_nPlacementKind = 2;
        m_nConnected = connected;
        BuildDisplayOptions(profile);
        FreeImgResource();
        Gdiplus::Bitmap* file = m_pMainImage.get();
        for (int option = 0; option < m_nOptionCount; ++option) {
            m_Table[0][option] = osdview::TakePage(file, m_nNormalPage[option]);
            m_Table[1][option] = osdview::TakePage(file, m_nSelectedPage[option]);
            m_Table[2][option] = osdview::TakePage(file, m_nCaptionPage[option]);
        }
        if (m_nOptionCount == 1) {
            if (m_Table[0][0]) {
                m_nPicWidth = static_cast<int>(m_Table[0][0]->GetWidth());
                m_nPicHeight = static_cast<int>(m_Table[0][0]->GetHeight());
            }
        } else if (m_nOptionCount > 1) {
            if (m_nOptionCount > kVisibleSlots) {
                m_Slots[kLeftArrowSlot] = osdview::TakePage(file, 0);
                m_Slots[kRightArrowSlot] = osdview::TakePage(file, 1);
            }
            // Two options use entry 0, five or more use entry 3: seven options give min(7, 5) - 2
            // = 3.
            const RowGeometry& row = kRows[std::min(m_nOptionCount, kVisibleSlots) - 2];
            for (int slot = 0; slot < std::min(m_nOptionCount, kVisibleSlots); ++slot) {
                m_FirstPositions[slot] = {row.normal_x[slot], kNormalY};
                m_ThirdPositions[slot] = {row.selected_x[slot], kSelectedY};
            }
            m_Slots[0] = osdview::TakePage(file, row.background);
            if (m_Slots[0]) {
                const int w = static_cast<int>(m_Slots[0]->GetWidth());
                const int h = static_cast<int>(m_Slots[0]->GetHeight());
                // Entry 4 is the caption's centre line and top, 5 the left arrow and 6 the right
                // arrow.
                m_SecondPositions[4] = {w / 2, h - 175};
                m_SecondPositions[5] = {5, 62};
                m_SecondPositions[6] = {w - 25, 62};
                m_nPicWidth = w;
                m_nPicHeight = h;
            }
        }
        if (m_nPicWidth != 0) PlaceCentered(m_nPlacementKind);
    } catch (...) {
        osdview::ReportOsd("fail: InitDisplaySwitching()");
    }
}

void DisplayImageViewer::BuildDisplayOptions(int profile) {
    const int model_name = ValueOr(*this, "MODELNAME", 0);
    const DisplaySet* found = nullptr;
    for (const DisplaySet& s : kSets)
        if (s.set == m_nConnected) found = &s;
    // A set missing from the table, such as 28, is logged and treated as set 1.
    if (!found) {
        char text[96];
        std::snprintf(text, sizeof text, "[ODM] UI issue occurs, Current m_nConnectedDisplay = %d", m_nConnected);
        ::OutputDebugStringA(text);
        ::OutputDebugStringA("[ODM] THERE IS NO UI");
        found = &kSets[0];
    }
    int count = m_nStarter ? found->starter_count : found->count;
    const int* modes = found->modes;
    static const int kTwoModes[] = {1, 3};
    if (found->set == 3 && (model_name == 1 || model_name == 3)) {
        modes = kTwoModes;
        count = 2;
    }
    m_nOptionCount = 0;
    for (int i = 0; i < count; ++i) {
        const ModePages* pages = PagesOf(modes[i], found->set == 2457);
        if (!pages) continue;
        m_nModeCode[m_nOptionCount] = pages->mode;
        m_nNormalPage[m_nOptionCount] = pages->normal;
        m_nSelectedPage[m_nOptionCount] = pages->selected;
        m_nCaptionPage[m_nOptionCount] = pages->caption;
        ++m_nOptionCount;
    }
    // A lone option uses one page for both states: set 4 takes page 58 in place of 59 and 57. With
    // a profile there are two options, so the usual pair stays.
    if (!profile && count == 1) {
        for (const SinglePage& single : kSinglePages)
            if (single.set == found->set) m_nNormalPage[0] = m_nSelectedPage[0] = single.page;
    }
    // The profile goes last, whatever the set: the four modes of set 3 become 1, 2, 3, 259, 18,
    // which fills the five-slot row.
    if (profile && m_nOptionCount < kRowLength) {
        const ModePages* pages = PagesOf(kProfileMode, false);
        m_nModeCode[m_nOptionCount] = pages->mode;
        m_nNormalPage[m_nOptionCount] = pages->normal;
        m_nSelectedPage[m_nOptionCount] = pages->selected;
        m_nCaptionPage[m_nOptionCount] = pages->caption;
        ++m_nOptionCount;
    }
}

int DisplayImageViewer::SelectedOption() const {
    // The engine counts the selection up to its own toggle count, which can
    // pass this list's length: such a selection draws as none.
    return m_nSelection >= 0 && m_nSelection < m_nOptionCount ? m_nSelection : -1;
}

void DisplayImageViewer::Draw() {
    try {
        if (!m_Table[0][0]) return;
        if (m_nOptionCount == 1) {
            Render(m_Table[0][0].get(), nullptr, 0);
            return;
        }
        // Each pass starts from a fresh background and pushes a whole picture. The first four may
        // keep the previously selected option at a transition position; the last one draws the
        // settled row that stays on screen.
        for (int pass = 1; pass <= kPasses; ++pass) {
            osdview::Picture composed = Canvas(m_Slots[0].get());
            if (!composed) return;
            {
                // The block ends the Graphics before Push, since GDI+ keeps a bitmap in use while
                // a Graphics draws on it.
                Gdiplus::Graphics graphics(composed.get());
                graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
                DrawDisplayRoutine(graphics, pass);
            }
            Push(composed.get());
            osdview::g_pause(kPassPause);
        }
    } catch (...) {
        osdview::ReportOsd("fail: DrawDisplayIcon()");
    }
}

namespace {

// The target has the page's size in pixels, because GDI+ would otherwise scale by the resolution
// stored in the image. A missing page is left out.
void DrawAtNaturalSize(Gdiplus::Graphics& graphics, Gdiplus::Bitmap* page, int x, int y) {
    if (!page) return;
    const int w = static_cast<int>(page->GetWidth());
    const int h = static_cast<int>(page->GetHeight());
    graphics.DrawImage(page, Gdiplus::Rect(x, y, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
}

}  // namespace

void DisplayImageViewer::DrawDisplayRoutine(Gdiplus::Graphics& graphics, int pass) {
    try {
        const int selection = SelectedOption();
        const int count = m_nOptionCount;
        const bool settling = pass < kPasses;
        // The first five options need no scrolling, slot and option being the same. A selection of
        // -1 comes here too and draws the visible options as plain ones.
        if (selection < kVisibleSlots || count <= kVisibleSlots) {
            m_nFirstVisible = 0;
            // From right to left, so where pictures overlap the one further left ends on top.
            for (int slot = std::min(count, kVisibleSlots) - 1; slot >= 0; --slot) {
                if (slot == selection)
                    DrawSelectedOption(graphics, slot, slot);
                else
                    DrawOptionPicture(graphics, slot, slot,
                                      settling && slot == m_nPrevSelection ? Rule::kTransition : Rule::kSettled);
            }
            if (count > kVisibleSlots)
                DrawAtNaturalSize(graphics, m_Slots[kRightArrowSlot].get(), m_SecondPositions[6].x,
                                  m_SecondPositions[6].y);
            return;
        }
        // The selection sits in the last slot and the row scrolls under it: option 6 of seven
        // (counted from 0) gives first visible 2, so slots 0 to 3 show options 2 to 5.
        m_nFirstVisible = selection - (kVisibleSlots - 1);
        DrawSelectedOption(graphics, kVisibleSlots - 1, selection);
        for (int slot = kVisibleSlots - 2; slot >= 0; --slot)
            DrawOptionPicture(graphics, slot, m_nFirstVisible + slot, Rule::kSettled);
        DrawAtNaturalSize(graphics, m_Slots[kLeftArrowSlot].get(), m_SecondPositions[5].x, m_SecondPositions[5].y);
        if (selection != count - 1)
            DrawAtNaturalSize(graphics, m_Slots[kRightArrowSlot].get(), m_SecondPositions[6].x,
                              m_SecondPositions[6].y);
    } catch (...) {
        osdview::ReportOsd("CHKIconWindowDlg::DrawDisplayRoutine");
    }
}

// The slot decides the place and the option the picture; they differ once the row has scrolled.
void DisplayImageViewer::DrawOptionPicture(Gdiplus::Graphics& graphics, int slot, int option, Rule rule) {
    const int x = OverrideX(m_nOptionCount, SelectedOption(), slot, rule == Rule::kTransition,
                            m_FirstPositions[slot].x);
    DrawAtNaturalSize(graphics, m_Table[0][option].get(), x, m_FirstPositions[slot].y);
}

void DisplayImageViewer::DrawSelectedOption(Gdiplus::Graphics& graphics, int slot, int option) {
    DrawAtNaturalSize(graphics, m_Table[1][option].get(), m_ThirdPositions[slot].x, m_ThirdPositions[slot].y);
    // Centred on the background: at a width of 600 the centre is 300, and a caption 100 wide
    // starts at 250.
    if (Gdiplus::Bitmap* caption = m_Table[2][option].get())
        DrawAtNaturalSize(graphics, caption, m_SecondPositions[4].x - static_cast<int>(caption->GetWidth()) / 2,
                          m_SecondPositions[4].y);
}
