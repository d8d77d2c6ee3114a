// Image viewers of the on-screen display: each knows one family of OSDs,
// composes it from pages of multi-page picture files and pushes it to the
// layered OSD window with per-pixel alpha.
#pragma once

#include <ovel/unique_handle.h>
#include <ovelbase/Property.h>
#include <ovelmfc/gdiplus_headers.h>

#include <windows.h>

#include <memory>
#include <string>

namespace osdview {

// The two builds of the OSD share the viewers; they differ in placement.
enum class OsdBuild { kWindows7, kWindows8 };

// Where viewers report their failures (the module's diagnostics log).
// Without one, reports go to the debugger output; the modules set their
// diagnostics log.
using OsdReporter = void (*)(const char* text);
void SetOsdReporter(OsdReporter reporter);
void ReportOsd(const char* text);

using Picture = std::unique_ptr<Gdiplus::Bitmap>;

// A picture file; null when it cannot be read.
Picture LoadPictureFile(const wchar_t* path);
// Page `page` (0-based) of a multi-page picture as a picture of its own, at
// its natural size; null when the page does not exist.
Picture TakePage(Gdiplus::Bitmap* file, int page);

}  // namespace osdview

class AbstractImageViewer {
public:
    virtual int Prepare() = 0;
    virtual void Draw() = 0;
    virtual void Reset() = 0;
};

class ImageViewerImp : public AbstractImageViewer, public Property {
public:
    static constexpr int kRowLength = 14;
    static constexpr int kSlots = 7;

    ImageViewerImp();
    virtual ~ImageViewerImp();

    // Binds the viewer to the OSD window: base size from its client
    // rectangle, the hot-key and level pictures from the current folder.
    void InitViewer(HWND window);
    void FreeImgResource();
    int PlaceCentered(int kind);
    int PlaceAtWorkAreaCorner();
    void Recenter();
    void SetShapeWnd(HDC memory_dc);
    void DrawIconFrame();
    static Gdiplus::Bitmap* LoadImageFile(const wchar_t* path);

    void SetBuild(osdview::OsdBuild build) { build_ = build; }
    // The hot-key and level picture files InitViewer loads (paths or bare
    // names); by default the OSD's own from the current folder.
    void SetPictureFiles(std::wstring hotkey, std::wstring level) {
        hotkey_file_ = std::move(hotkey);
        level_file_ = std::move(level);
    }
    // Off: PlaceCentered centres the window on the screen exactly, without
    // the OSD's offsets below the middle.
    void SetCentredOffsets(bool on) { centred_offsets_ = on; }
    HWND GetWindow() const { return m_hWnd; }
    int PictureWidth() const { return m_nPicWidth; }
    int PictureHeight() const { return m_nPicHeight; }
    int IconPage() const { return m_nIconPage; }
    int BaseWidth() const { return m_nBaseWidth; }
    int BaseHeight() const { return m_nBaseHeight; }

    // One overlay of a composed OSD: a page at a position, optionally
    // clipped to a rectangle of the composed picture.
    struct Overlay {
        Gdiplus::Bitmap* page;
        int x;
        int y;
        const RECT* clip;
    };

protected:
    // "ERASE" as placement reads it: unreadable counts as non-zero.
    bool ErasesBeforeDrawing() const;
    // Selects a page of a picture file through the page dimension; false
    // when it cannot be selected.
    bool SelectPage(Gdiplus::Bitmap* file, int page, SIZE* size);
    // SelectPage, and the page's size becomes the picture size.
    bool UsePage(Gdiplus::Bitmap* file, int page);
    // The render pattern: background page, overlays, SetShapeWnd.
    void Render(Gdiplus::Bitmap* file, int background_page, const Overlay* overlays, int count);
    void Render(Gdiplus::Bitmap* background, const Overlay* overlays, int count);
    // The background page copied into a premultiplied picture to draw on.
    static osdview::Picture Canvas(Gdiplus::Bitmap* background);
    // Pushes a composed picture to the window (SetShapeWnd).
    void Push(Gdiplus::Bitmap* composed);

    HWND m_hWnd = nullptr;
    ovel::UniqueMemoryDc m_displayDc;  // CreateDC: DeleteDC releases it too
    GUID m_FrameDimension = {};
    int m_nPlacementKind = 0;
    int m_nIconPage = 0;
    int m_nBarPage = 0;
    int m_nPicWidth = 0;
    int m_nPicHeight = 0;
    int m_nBaseWidth = 0;
    int m_nBaseHeight = 0;
    osdview::Picture m_pMainImage;
    osdview::Picture m_pHotkeyImage;
    osdview::Picture m_pLevelImage;
    osdview::Picture m_pWaitImage;
    osdview::Picture m_Slots[kSlots];                 // 0 background, 5 and 6 arrows
    osdview::Picture m_Table[3][kRowLength];          // rows A, B, C
    POINT m_FirstPositions[7] = {};
    std::unique_ptr<POINT[]> m_pRadioPositions;       // 5 entries when used
    POINT m_SecondPositions[7] = {{0, 32}};
    POINT m_ThirdPositions[kRowLength] = {};
    osdview::OsdBuild build_ = osdview::OsdBuild::kWindows7;
    std::wstring hotkey_file_ = L"ofxHK.dll";
    std::wstring level_file_ = L"ofxHKLevel.dll";
    bool centred_offsets_ = true;
};

// In force before the first OSD: does nothing.
class DummyImageViewer : public ImageViewerImp {
public:
    int Prepare() override { return 1; }
    void Draw() override {}
    void Reset() override {}
};

// Icons, battery level with digits, brightness and volume bars, keyboard
// backlight level: every OSD of UI type 0.
class HotkeyImageViewer : public ImageViewerImp {
public:
    int Prepare() override;
    void Draw() override;
    void Reset() override {}

private:
    // Indicator keys of model 15 and of all-in-ones sit at the work area's
    // lower right.
    bool PlacesAtCorner(int map_code) const;
    void DrawLevelPercent();
    void DrawLevelBar(int map_code);
    void DrawKeyboardLevel();

    int m_nLevel = 0;
    int m_nModelName = 0;
    int m_nMaxKbdLevel = 8;
};

// A background page with every choice and one whole-page overlay per
// choice that marks the selection ("INDEX"): the selection OSDs of
// multi-display, power scheme, pointing device and turbo mode.
class SelectionOverlayViewer : public ImageViewerImp {
public:
    int Prepare() override;
    void Draw() override;
    void Reset() override {}

protected:
    struct Layout {
        int background;
        int overlays[4];  // by slot; -1: none
    };
    SelectionOverlayViewer(const wchar_t* file, int placement_kind, const char* failure_text)
        : file_(file), kind_(placement_kind), failure_text_(failure_text) {}
    virtual Layout ChooseLayout() = 0;

private:
    const wchar_t* file_;
    int kind_;
    const char* failure_text_;
};

class MultiDisplayImageViewer : public SelectionOverlayViewer {
public:
    MultiDisplayImageViewer();

protected:
    Layout ChooseLayout() override;
};

class PowerSwitchImageViewer : public SelectionOverlayViewer {
public:
    PowerSwitchImageViewer();

protected:
    Layout ChooseLayout() override;
};

class TPPSImageViewer : public SelectionOverlayViewer {
public:
    TPPSImageViewer();

protected:
    Layout ChooseLayout() override;
};

class TurboModeImageViewer : public SelectionOverlayViewer {
public:
    TurboModeImageViewer();

protected:
    Layout ChooseLayout() override;
};

namespace osdview {

// How the display-switch OSD waits between its drawing passes; Sleep
// unless replaced (tests count the passes instead of waiting).
using OsdPause = void (*)(DWORD milliseconds);
void SetOsdPause(OsdPause pause);

}  // namespace osdview

// The display-switch OSD: a row of the display modes the connected displays
// allow, the one about to be chosen drawn selected with its caption,
// scrolled when there are more than five.
class DisplayImageViewer : public ImageViewerImp {
public:
    int Prepare() override;
    void Draw() override;
    void Reset() override;

    int OptionCount() const { return m_nOptionCount; }
    int ModeCode(int option) const { return m_nModeCode[option]; }
    int FirstVisible() const { return m_nFirstVisible; }

private:
    enum class Rule { kSettled, kTransition };
    void InitDisplaySwitching(int connected, int profile);
    void BuildDisplayOptions(int profile);
    void DrawDisplayRoutine(Gdiplus::Graphics& graphics, int pass);
    void DrawOptionPicture(Gdiplus::Graphics& graphics, int slot, int option, Rule rule);
    void DrawSelectedOption(Gdiplus::Graphics& graphics, int slot, int option);
    // The selection when it names an option of the list, else -1.
    int SelectedOption() const;

    int m_nSelectedPage[kRowLength] = {};
    int m_nNormalPage[kRowLength] = {};
    int m_nCaptionPage[kRowLength] = {};
    int m_nStarter = 0;
    int m_nSelection = 0;
    int m_nOptionCount = 0;
    int m_nConnected = 0;
    int m_nModeCode[kRowLength] = {};
    int m_nFirstVisible = 0;
    int m_nPrevSelection = 0;
};

class CDisplayMsgBoxDlg;

// The message OSDs (map codes 48 and 52): one page per user-interface
// language of "ofxKBDMSG.dll".
class MSGImageViewer : public ImageViewerImp {
public:
    int Prepare() override;
    void Draw() override;
    void Reset() override {}

    // The page for a language id.
    static int MessagePage(LANGID language);
    static int NoticePage(LANGID language);

private:
    void DrawLanguagePage(int page);
};

// The notices of map code 26, shown in the display message box it owns.
class NoticeMsgImageViewer : public ImageViewerImp {
public:
    NoticeMsgImageViewer();
    // Stops the message box's effect and waits for it before freeing it.
    ~NoticeMsgImageViewer() override;
    int Prepare() override;
    void Draw() override;
    void Reset() override;

    CDisplayMsgBoxDlg* MsgBox() const { return m_pMsgBox.get(); }

private:
    std::unique_ptr<CDisplayMsgBoxDlg> m_pMsgBox;
};

// The airplane-mode wait picture (map code 29), one page per level.
class AnimationImageViewer : public ImageViewerImp {
public:
    int Prepare() override;
    void Draw() override;
    void Reset() override {}
};

// The airplane-mode result (map code 30): which radios are on or off, as a
// ready-made page when all three are present, else composed.
class RFImageViewer : public ImageViewerImp {
public:
    static constexpr int kRadios = 5;
    enum LayoutMode { kNothing = -1, kNoPicture = 0, kComposed = 2, kReadyMade = 3 };

    int Prepare() override;
    void Draw() override;
    void Reset() override {}

    int LayoutModeNow() const { return m_nLayoutMode; }

private:
    int BuildRadioLayout(const int (&states)[kRadios]);
    void ReadStates(int (&states)[kRadios]) const;
    void DrawRadioFast();
    void DrawRadioComposite(const int (&states)[kRadios]);

    int m_nLayoutMode = kNothing;
    int m_nSlotCount = 0;
    int m_nSlotRadio[2] = {};  // the state entry each slot shows
    int m_nReadyPage = 0;
};
