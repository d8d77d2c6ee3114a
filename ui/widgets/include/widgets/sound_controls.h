// The sound page's effect controls: a 5 x 5 pad of preset cells, and the
// 3D-depth switch (a two-position vertical slider over a picture).
#pragma once

#include <widgets/kit.h>
#include <widgets/progress_bars.h>
#include <widgets/resources.h>
#include <widgets/text_buttons.h>

#include <memory>
#include <vector>

// Exactly one cell is selected; a click on another selects it and posts
// kButtonClicked (cell id, 0) to the parent. The selected cell ignores the
// mouse, so clicking it again reports nothing.
class CArAdvancedSoundWnd : public CWnd {
public:
    static constexpr int kCells = 25;
    static constexpr int kColumns = 5;
    static constexpr UINT kFirstCellId = 170020;
    static constexpr int kCellSize = 48;
    static constexpr int kGridLeft = 83;
    static constexpr int kGridTop = 15;
    static constexpr UINT kBackgroundImage = 7400;
    static constexpr COLORREF kCellFill = 0xFFF3DB;

    CArAdvancedSoundWnd() = default;
    ~CArAdvancedSoundWnd() override;

    // The cells' normal, hover and pressed PNG ids in cell order (once).
    void BuildLevelTables();
    void CreatePresetButtons();
    // The cells in cell order; the pad keeps owning them.
    std::vector<CEvoTextButton*> GetLevels() const;

    // Cell i's normal picture.
    static UINT NormalImageOf(int cell) noexcept;
    static CRect CellRect(int cell) noexcept;

    widgets::BitmapPtr m_pBackground;
    std::vector<std::unique_ptr<CEvoTextButton>> m_Levels;
    std::vector<UINT> m_NormalIds, m_HoverIds, m_PressedIds;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    LRESULT OnCellClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// Posts kVerticalBarChanged (its own id, 1 top or 2 bottom) when the user
// moves the switch. The owner sets the slider's m_nValue and calls SetPos.
class CArSound3DWnd : public CWnd {
public:
    static constexpr UINT kSliderId = 170039;
    static constexpr UINT kBackgroundImage = 7397;
    static constexpr UINT kTrackImage = 7398;
    static constexpr UINT kFillImage = 7399;
    static constexpr Gdiplus::ARGB kCaptionArgb = 0xFF505050;

    CArSound3DWnd() = default;
    ~CArSound3DWnd() override;

    widgets::BitmapPtr m_pBackground;
    std::unique_ptr<CArVerticalProgressBar> m_pSlider;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    LRESULT OnSliderChanged(WPARAM, LPARAM value);
    DECLARE_MESSAGE_MAP()
};
