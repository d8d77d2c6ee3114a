// Display category: the Windows text size (100 %, 125 % and, on wide
// panels, 150 %) with a preview of the choice; Apply asks, writes the DPI
// for the user and logs the user off.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_DP_DPI : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kSmall = 213, kMedium = 214, kLarge = 215, kApply = 218, kHelp = 255, kDefault = 256;
    static constexpr UINT kPreviews[3] = {8129, 8130, 8415};

    CViewContentsChild_DP_DPI(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_DP_DPI() override;
    Controller* CreateController() override;

    void OnActivate(bool shown) override;
    void OnModelUpdate(Subject*) override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    // Every paint draws the page anew, so a changed preview shows after a
    // mere invalidation.
    void DrawContents(CDC* dc, int width, int height) override;

    // 0 checks 213, 1 checks 214, anything else 215; the others unchecked.
    void ShowDpiButtons(int value);
    // Picture of the preview for a choice: 8129, 8130, else 8415.
    static UINT PreviewFor(int choice);

    kit8::CEvoCheckButton* SizeButton(int index) const noexcept { return m_pSizes[index].get(); }

protected:
    BOOL OnInitDialog() override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    // The buttons from a value of 0, 1 or 2, written back to DPI_SELECT;
    // other values change nothing.
    void ShowChoice(int value);
    void PlaceDpiControls(int a);

    std::unique_ptr<kit8::CEvoCheckButton> m_pSizes[3];
    std::unique_ptr<kit8::CEvoTextButton> m_pApply;
    kit8::ImagePtr m_pPreviews[3];
    int m_nPlacedY = 0;
};

class Controller_ContentsChild_DP_DPI : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_DP_DPI(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ReadDpiState();
    void Choose(HWND page, int choice);
    void Apply();
    void ApplyDisplayDpi(int choice);
};
