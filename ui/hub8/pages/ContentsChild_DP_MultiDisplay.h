// Display category: the display configurations as a row of up to four
// pictures with captions and an option box under each (internal panel only,
// external only, duplicate, extend), and a button to the Windows display
// settings.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_DP_MultiDisplay : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kInternal = 209, kExternal = 210, kClone = 211, kExtend = 212;
    static constexpr UINT kSettings = 217, kHelp = 253, kDefault = 254;

    // What one slot of the row shows: the mode and its option box.
    struct Slot {
        int mode;
        UINT button;
    };
    // Slots 2 to 4 for the configuration class, the Starter edition flag and
    // the PC type; unused slots have mode -1.
    struct Row {
        Slot slots[3];
    };
    static Row RowFor(int configurationClass, bool starterEdition, int pcType);

    CViewContentsChild_DP_MultiDisplay(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_DP_MultiDisplay() override;
    Controller* CreateController() override;

    void OnActivate(bool shown) override;
    void OnModelUpdate(Subject*) override {}
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

    // The page image and the section laid out anew for the current size.
    void Relayout();
    // Modes other than the internal panel are offered from two displays on.
    int DisplayCount() const;
    void EnableModeButtons();
    // Exactly the mode's box checked (the internal panel's for other modes);
    // on a Starter edition the extend box is left as it is.
    void ShowDisplayModeButtons(int mode);

    kit8::CEvoCheckButton* ModeButton(UINT id) const noexcept { return m_pModes[id - kInternal].get(); }

protected:
    BOOL OnInitDialog() override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    Row CurrentRow() const;
    void DrawModePictures(CDC* dc, int d, int pageWidth);
    void PlaceDisplayModeControls(int a);

    std::unique_ptr<kit8::CEvoCheckButton> m_pModes[4];
    std::unique_ptr<kit8::CEvoTextButton> m_pSettings;
    kit8::ImagePtr m_pPictures[8];
    int m_nPlacedY = 0;
};

class Controller_ContentsChild_DP_MultiDisplay : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_DP_MultiDisplay(View* view) : Controller_ContentsChild_Feature(view) {}
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CViewContentsChild_DP_MultiDisplay* Page() const;
    void ReadDisplayState();
    void ApplyDisplayMode(int mode);
};
