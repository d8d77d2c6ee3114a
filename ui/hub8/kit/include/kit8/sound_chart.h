// The sound page's preset pad: a 5 x 5 grid of picture buttons over a
// chart, and the ambience check button below it with its title and
// description.
#pragma once

#include <kit8/buttons.h>

#include <memory>
#include <vector>

namespace kit8 {

// Posts kButtonClicked (button id, 0) to its parent when a preset cell
// (6014 + cell) or the ambience check button (6039, after its check was
// flipped) reports a click. Cells run row by row; 12 is the centre.
class CArAdvancedSoundWnd : public CWnd {
public:
    static constexpr UINT kChartPicture = 8353;
    static constexpr UINT kFirstPresetId = 6014;
    static constexpr UINT kAmbienceId = 6039;
    static constexpr int kCells = 25;
    static constexpr int kCellSize = 48;

    CArAdvancedSoundWnd();
    ~CArAdvancedSoundWnd() override;

    // The normal, hover and pressed picture ids of every cell.
    void BuildLevelTables();
    void CreatePresetButtons();
    // The 25 preset buttons, in cell order; the chart keeps owning them.
    std::vector<CEvoTextButton*> GetPresetButtons() const;

    StreamPicture m_chart;
    std::vector<std::unique_ptr<CEvoTextButton>> m_presetButtons;
    std::vector<UINT> m_normalIds, m_hoverIds, m_pressedIds;
    std::unique_ptr<CEvoCheckButton> m_ambienceButton;

protected:
    afx_msg void OnPaint();
    LRESULT OnChildClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()
};

}  // namespace kit8
