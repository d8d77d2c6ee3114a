// The Sound page of the main frame (menu item 109, a model of its own): the
// audio effect's thirteen preset option boxes, the 3D depth slider, the
// advanced mode's 5 x 5 chart and the auto / advanced volume check boxes,
// in one section whose height follows the mode.
#pragma once

#include "ViewContentsBaseDlg.h"

#include <kit8/buttons.h>
#include <kit8/sliders.h>
#include <kit8/sound_chart.h>
#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/cstring.h>

#include <memory>
#include <vector>

class CViewContents_Sound : public CViewContents_BaseDlg, public View {
public:
    static constexpr int kPageKey = 109;
    static constexpr int kSection = 35;
    static constexpr int kInitialHeight = 1000, kAdvancedHeight = 990, kOtherHeight = 490;
    static constexpr UINT kFirstPreset = 6000, kThreeD = 6011, kAdvanced = 6012, kChart = 6013;
    static constexpr UINT kAmbience = 6039, kAutoVolume = 6040, kAdvVolume = 6041, kDepthSlider = 6042;
    static constexpr UINT kHelp = 265, kDefault = 266;
    static constexpr int kPresetCount = 13;
    static constexpr int kThreeDIndex = 11, kAdvancedIndex = 12;
    // 100000: a click for the controller; 100006: a volume switch asked
    // for (lParam the state wanted).
    static constexpr UINT kClickMessage = 100000, kVolumeMessage = 100006;

    CViewContents_Sound(CWnd* parent, Model* pageModel);
    ~CViewContents_Sound() override;

    Controller* CreateController() override;
    // The controller updates the controls itself.
    void OnModelUpdate(Subject*) override {}

    void OnActivate(bool shown) override;
    void DrawBackground(CDC* dc, int width, int height) override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;
    // The base's size handling at the current client size.
    virtual void UpdateLayout();

    // The preset value a check index stands for and the index that shows a
    // preset value (the Normal box, 0, for any value not in the table).
    static int PresetOfCheck(int index);
    static int CheckOfPreset(int preset);
    // The chart cell a preset value read from the engine selects.
    static int ChartIndexOfPreset(int preset);
    // The label key of a check index (the one of index 9 ends in a blank).
    static const wchar_t* LabelKey(int index);

    void CreatePresetChecks();
    void CreateVolumeChecks();
    // Section height 990 with the chart and the advanced volume box, or 490
    // with the auto volume box; the page re-laid out in the frame.
    void SetAdvancedMode(bool on);
    void ResizeAdvancedSection(int height);
    // Checks exactly the box of the preset, the chart shown exactly for the
    // advanced box.
    void SelectPresetCheck(int preset);
    void SelectChartCell(int index);
    void ShowAutoVolume(bool shown);
    void SetVolumeChecks(bool ambience, bool autoVolume, bool advVolume);
    // Usable (position shown) or in the disabled state.
    void EnableDepthSlider(bool enabled, int position = 0);

    bool AdvancedMode() const noexcept { return m_bAdvancedMode; }
    bool SectionExists() const noexcept { return m_bSectionExists; }
    int SelectedCheck() const noexcept { return m_nSelectedCheck; }
    bool PresetControlsExist() const noexcept { return !m_presetChecks.empty(); }
    kit8::CEvoCheckButton* PresetCheck(int index) const;
    kit8::CArAdvancedSoundWnd& Chart() noexcept { return m_chart; }
    kit8::CArProgressBar* DepthSlider() const noexcept { return m_pSlider.get(); }
    kit8::CEvoCheckButton* AutoVolumeCheck() const noexcept { return m_pAutoVolume.get(); }
    kit8::CEvoCheckButton* AdvVolumeCheck() const noexcept { return m_pAdvVolume.get(); }
    const std::vector<CString>& PresetLabels() const noexcept { return m_labels; }
    // How many times the preset controls were moved.
    int LayoutCount() const noexcept { return m_nLayoutCount; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int Key(const char* key) const { return GetModel()->GetValue(key); }
    void LoadPresetLabels();
    void LayoutPresetControls(int x, int y);

    kit8::ImagePtr m_pIcon, m_pSeparator, m_pPicture, m_pDepthScale;
    kit8::CArAdvancedSoundWnd m_chart;
    std::unique_ptr<kit8::CArProgressBar> m_pSlider;
    std::unique_ptr<kit8::CEvoButton> m_pHelp;
    std::unique_ptr<kit8::CEvoTextButton> m_pDefault;
    std::vector<std::unique_ptr<kit8::CEvoCheckButton>> m_presetChecks;
    std::unique_ptr<kit8::CEvoCheckButton> m_pAutoVolume, m_pAdvVolume;
    std::vector<CString> m_labels;
    POINT m_layoutAt = {-1, -1};
    bool m_bLaidOut = false;
    bool m_bSectionExists = false;
    bool m_bAdvancedMode = false;
    int m_nSelectedCheck = 0;
    int m_nDefaultWidth = 95;
    int m_nLayoutCount = 0;
};

class Controller_Contents_Sound : public Controller {
public:
    explicit Controller_Contents_Sound(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CViewContents_Sound* Page() const;
    int Key(const char* key) const { return GetModel()->GetValue(key); }
    void Set(const char* key, int value) { GetModel()->SetValue(key, value); }
    void ReadAurivoxState();
    void ReadVolumeSwitches();
    void CreatePresetControls();
    void RefreshSoundControls();
    void OnClick(UINT id);
    void OnVolumeSwitch(UINT id, int state);
};
