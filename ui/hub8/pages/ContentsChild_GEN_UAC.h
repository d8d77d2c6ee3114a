// General category: the User Account Control level on a four-position
// vertical bar between the strictest and the least strict label, with two
// texts describing the chosen level. Every move is written at once.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_GEN_UAC : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kBar = 166;

    CViewContentsChild_GEN_UAC(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_GEN_UAC() override;
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void ShowState() override {}
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

    // The bar at the level (its thumb stays for a level outside 1 to 4);
    // the level posted back to the page.
    void SetUacBar(int level);
    // The two texts of a level 1 to 4; the texts stay for any other.
    void ShowUacTexts(int level);
    const CString& FirstText() const noexcept { return m_strFirst; }
    const CString& SecondText() const noexcept { return m_strSecond; }
    kit8::CArVerticalProgressBar* Bar() const noexcept { return m_pBar.get(); }

    // The text keys of a level, null for a level outside 1 to 4.
    static const wchar_t* FirstTextKey(int level);
    static const wchar_t* SecondTextKey(int level);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    void PlaceUacBar(int x, int y);

    std::unique_ptr<kit8::CArVerticalProgressBar> m_pBar;
    CString m_strFirst, m_strSecond;
    POINT m_ptBar = {0, 0};
};

class Controller_ContentsChild_GEN_UAC : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_GEN_UAC(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CViewContentsChild_GEN_UAC* Page() const { return static_cast<CViewContentsChild_GEN_UAC*>(GetView()); }
    void ReadUacLevel();
    void UpdateUacTexts();
    void ApplyUacLevel(int level);
    void RestoreUacDefaults();
};
