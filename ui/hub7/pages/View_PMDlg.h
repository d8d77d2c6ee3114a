// The power page: the plan buttons with the battery indicator, eco mode
// with its switch, live power graph and readouts (a text-only variant on
// desktops), and the display and sleep timeout lists. Its controller
// decides the sections and calls the operations below; the graph keeps the
// newest power readings and is copied into the eco section.
#pragma once

#include "PageViewFrame.h"

#include <ovelmfc/gdiplus_headers.h>
#include <widgets/resources.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

class CEvoComboBox;
class CEvoListButton;
class CEvoTextButton;
class CSlideButton;

class View_PMDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7248;
    static constexpr int kPageId = 3;
    static constexpr int kContentHeight = 1032;
    static constexpr int kContentWidth = 486;

    enum Section { kPlanSection = 11, kTimeoutSection = 12, kEcoSection = 13 };
    static constexpr UINT kHighPerformanceButton = 120001;
    static constexpr UINT kPowerSaverButton = 120002;
    static constexpr UINT kThirdPlanButton = 120003;
    static constexpr UINT kDcDisplayOffCombo = 120004;
    static constexpr UINT kDcSleepCombo = 120005;
    static constexpr UINT kAcDisplayOffCombo = 120006;
    static constexpr UINT kAcSleepCombo = 120007;
    static constexpr UINT kDcDimCombo = 120008;
    static constexpr UINT kAcDimCombo = 120009;
    static constexpr UINT kDefaultButton = 120010;
    static constexpr UINT kEcoSwitch = 120011;
    static constexpr UINT kHelpButton = 190000;

    // The power graph: its size, where the eco section shows it, the
    // reading pitch and how many readings are kept.
    static constexpr int kGraphWidth = 244;
    static constexpr int kGraphHeight = 127;
    static constexpr int kGraphLeft = 40;
    static constexpr int kGraphTop = 130;
    static constexpr int kSampleStep = 4;
    static constexpr size_t kMaxSamples = 100;
    static constexpr int kTimeoutRows = 16;

    explicit View_PMDlg(Model* pageModel);
    ~View_PMDlg() override;

    Controller* CreateController() override;

    // The row of a timeout of m = seconds / 60 minutes; 15 (never) outside
    // 1 to 300 minutes.
    static int TimeoutIndexFromMinutes(int minutes) noexcept;
    // The battery picture for the charge and power source.
    static int GetBatteryImageIndex(int batteryStatus, int acStatus) noexcept;

    void SetPlanSelection(int status);
    void RefreshTimeouts();
    void CreateGraphSurface();
    void AddPowerSample();

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry) override {}

    const std::vector<std::unique_ptr<CEvoListButton>>& PlanButtons() const noexcept { return m_PlanButtons; }
    CEvoComboBox* Combo(UINT id) const;
    CSlideButton* EcoSwitch() const noexcept { return m_pEcoSwitch.get(); }
    CEvoTextButton* DefaultButton() const noexcept { return m_pDefaultButton.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }
    const std::deque<double>& PowerSamples() const noexcept { return m_PowerSamples; }
    CDC* GraphSurface() const noexcept { return m_pGraph.get(); }
    RECT EcoSectionRect() const noexcept { return m_rcEcoSection; }

protected:
    BOOL OnInitDialog() override;
    void LayoutPageControls(int cx, int cy) override;

    afx_msg LRESULT OnPlanOrHeaderButton(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int Key(const char* key) const;
    bool BatteryMachine() const;
    void CreateHeaderButtons();
    void LoadImages();
    void RenderAndInvalidate();
    struct PlanFaces {
        UINT normal, pressed, hover, selected;
    };
    CEvoListButton* MakePlanButton(UINT id, const wchar_t* title, const wchar_t* description, int top,
                                   const PlanFaces& faces, int descriptionSize);
    CEvoComboBox* MakeTimeoutCombo(UINT id, int x, int y);
    void DrawPlanSection(Gdiplus::Graphics& g, int y, int width);
    void DrawTimeoutSection(Gdiplus::Graphics& g, int y);
    void DrawEcoSection(Gdiplus::Graphics& g, CDC* dc, int y, int width);
    void DrawGraphGrid();
    void DrawGraphCurve();
    void ReleaseGraphSurface();

    widgets::ImagePtr m_pPlanIcon, m_pTimeoutIcon, m_pEcoIcon, m_pDcIcon, m_pAcIcon, m_pAllWorkBar, m_pOfficeWorkBar;
    std::vector<widgets::ImagePtr> m_BatteryImages;
    std::vector<std::unique_ptr<CEvoListButton>> m_PlanButtons;
    std::unique_ptr<CEvoTextButton> m_pDefaultButton, m_pHelpButton;
    std::array<std::unique_ptr<CEvoComboBox>, 6> m_Combos;  // 120004 to 120009
    std::unique_ptr<CSlideButton> m_pEcoSwitch;
    RECT m_rcEcoSection = {0, 0, 0, 0};

    std::unique_ptr<CDC> m_pGraph;
    CBitmap m_GraphBitmap;
    CBitmap* m_pOldGraphBitmap = nullptr;
    std::deque<double> m_PowerSamples;
};

CViewContents_BaseDlg* MakePowerPageView(Model* pageModel);
