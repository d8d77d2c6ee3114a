// The sound page: a column of audio-effect presets, the advanced preset
// chart under the advanced entry, the 3D entry with its depth switch, and
// the auto volume, advanced volume and ambience boxes. The page has no
// sections; its controller builds the controls and drives every change
// through the operations below.
#pragma once

#include "PageViewFrame.h"

#include <widgets/buttons.h>
#include <widgets/list_button.h>
#include <widgets/resources.h>
#include <widgets/sound_controls.h>

#include <memory>
#include <vector>

class CEvoTextButton;

class View_SNDDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7379;
    static constexpr int kPageId = 9;
    static constexpr int kContentHeight = 1050;
    static constexpr int kContentWidth = 486;

    static constexpr UINT kChart = 170016;
    static constexpr UINT kDefaultButton = 170017;
    static constexpr UINT k3DDepthWindow = 170104;
    static constexpr UINT kHelpButton = 190000;
    static constexpr UINT kAmbienceBox = 7014;
    static constexpr UINT kAdvVolumeBox = 7015;
    static constexpr UINT kAutoVolumeBox = 7016;
    // View code of the boxes and their codes in wParam.
    static constexpr UINT kCheckCode = 100006;
    static constexpr WPARAM kAutoVolumeCode = 100007;
    static constexpr WPARAM kAdvVolumeCode = 100008;
    static constexpr WPARAM kAmbienceCode = 100009;
    // Left by the flash tool's popup: the page closes the child popup once
    // the tool's mutex is gone. Nothing on this page starts the timer.
    static constexpr UINT_PTR kFlashToolTimer = 100;
    static constexpr int kRowHeight = 35;
    // Preset codes outside the preset entries.
    static constexpr int kLastAdvancedCode = 24;
    static constexpr int k3DCode = 55;
    static constexpr int kOffCode = 90;

    enum EntryKind { kPresetEntry, k3DEntry, kAdvancedEntry };
    struct PresetEntry {
        const wchar_t* textKey;
        UINT id;
        EntryKind kind;
        int code;  // the preset code of a preset entry
    };
    // The entries of a list in creation order; the 3D entry is created
    // only with 3D support.
    static const std::vector<PresetEntry>& PresetEntries(bool extended);
    // The preset entry with that id, or null.
    static const PresetEntry* FindEntry(bool extended, UINT id);

    explicit View_SNDDlg(Model* pageModel);
    ~View_SNDDlg() override;

    Controller* CreateController() override;

    void CreatePresetControls();
    void SelectPreset(int preset);
    void SetAmbience(int state);
    void SetAdvVolume(int state);
    void SetAutoVolume(int state);
    void ShowAdvancedChart(int show);
    void Show3DDepth(int show);
    void Set3DDepthLevel(int level);
    void UpdateLayout() override;

    void OnActivate(bool shown) override;
    void DrawSection(CDC*, SectionEntry, int) override {}
    void CreateSection(SectionEntry) override {}
    void LayoutSection(SectionEntry) override {}

    const std::vector<std::unique_ptr<CEvoListButton>>& PresetList() const noexcept { return m_PresetList; }
    CEvoListButton* Entry(UINT id) const;
    CEvoListButton* AdvancedEntry() const;
    CEvoListButton* ThreeDEntry() const noexcept { return m_p3DEntry; }
    CArAdvancedSoundWnd& Chart() noexcept { return m_Chart; }
    CArSound3DWnd& DepthWindow() noexcept { return m_3DDepth; }
    CCheckButton& AmbienceBox() noexcept { return m_Ambience; }
    CCheckButton& AdvVolumeBox() noexcept { return m_AdvVolume; }
    CCheckButton& AutoVolumeBox() noexcept { return m_AutoVolume; }
    CEvoTextButton* DefaultButton() const noexcept { return m_pDefaultButton.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }
    int RowOffset3D() const noexcept { return m_n3DRowOffset; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // The page's texts, icon and logo into the page image.
    void DrawPageExtras(CDC* image, int cx, int cy) override;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnPresetClicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDepthChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnAmbienceClicked();
    afx_msg void OnAdvVolumeClicked();
    afx_msg void OnAutoVolumeClicked();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    enum Skin { kFirstSkin, kMiddleSkin, kLastSkin, kChartShownSkin };
    int Key(const char* key) const;
    bool Extended() const { return Key("SOUND_EXTEND_SUPPORT") == 1; }
    void SetSkin(CEvoListButton* entry, Skin skin);
    CEvoListButton* MakeEntry(const PresetEntry& e, const CRect& rect, Skin skin);
    void MoveBox(CCheckButton& box, int y, BOOL repaint = TRUE);
    void MoveEntry(CEvoListButton* entry, int y, BOOL repaint);
    void CheckClicked(CCheckButton& box, WPARAM code);
    void RenderAndInvalidate();
    void DrawOptionTexts(Gdiplus::Graphics& g);

    widgets::ImagePtr m_pPageIcon, m_pLogo;
    std::unique_ptr<CEvoTextButton> m_pDefaultButton, m_pHelpButton;
    std::vector<std::unique_ptr<CEvoListButton>> m_PresetList;
    CEvoListButton* m_p3DEntry = nullptr;
    CArAdvancedSoundWnd m_Chart;
    CCheckButton m_Ambience, m_AdvVolume, m_AutoVolume;
    int m_n3DRowOffset = 0;
    CArSound3DWnd m_3DDepth;
};

CViewContents_BaseDlg* MakeSoundPageView(Model* pageModel);
