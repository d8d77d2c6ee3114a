// Power category: the power plan page in its three forms (notebook,
// desktop, optimised plan only). The plans as radio buttons, and below them
// the active plan's dim, display-off and sleep timeouts per power source as
// combo boxes, each change written to the active scheme at once.
#pragma once

#include "pages/FeaturePage.h"

#include <kit8/lists.h>

#include <memory>
#include <vector>

enum class PowerPlanVariant { kNotebook, kDesktop, kOptimisedOnly };

// The timeouts' values and rules apart from any window: seconds, 0 never.
namespace power_timeouts {
constexpr UINT kDcDim = 230, kAcDim = 231, kDcOff = 232, kAcOff = 233, kDcSleep = 234, kAcSleep = 235;
constexpr int kNeverIndex = 15;
constexpr int kChoiceCount = 16;

// The seconds of a combo row; rows past the table are never (0).
int IndexToSeconds(unsigned index);
// The row of a timeout of whole minutes (below one or over 300: never).
int TimeoutToIndex(int minutes);
// The row of a timeout in seconds.
int SecondsToIndex(int seconds);
const wchar_t* ChoiceTextKey(int index);
// The setter and the model key of a combo.
const wchar_t* SetterOf(UINT combo);
const char* KeyOf(UINT combo);
bool IsBatteryCombo(UINT combo);

// The timeout state the rules compare with, as the model holds it.
struct TimeoutState {
    int pcType = 0;
    int brightnessMode = 0;
    int acDim = 0, acOff = 0, acSleep = 0;
    int dcDim = 0, dcOff = 0, dcSleep = 0;
    int Of(UINT combo) const;
};

struct TimeoutPush {
    UINT combo;
    int seconds;
    bool operator==(const TimeoutPush& other) const { return combo == other.combo && seconds == other.seconds; }
};

// What choosing row `index` of `combo` writes, in order: the combo's own
// setter, then the neighbours it raises or lowers to keep dim <= display
// off <= sleep (a neighbour at never is left alone).
std::vector<TimeoutPush> PushesForChoice(PowerPlanVariant variant, const TimeoutState& state, UINT combo,
                                         unsigned index);
// The combos of a form (the desktop's dim combo only with brightness
// control at creation).
std::vector<UINT> CombosOf(PowerPlanVariant variant, int brightnessMode);
}  // namespace power_timeouts

class CViewContentsChild_PM_PlanBase : public CViewContentsChild_FeatureDlg {
public:
    static constexpr UINT kHighPerformance = 220, kPowerSaver = 221, kOptimised = 222, kBalanced = 224;
    static constexpr UINT kHelp = 257, kDefault = 261;
    static constexpr int kSection = 18, kSectionHeight = 500;
    static constexpr UINT_PTR kRefreshTimer = 100;

    CViewContentsChild_PM_PlanBase(const FeaturePageLook& look, PowerPlanVariant variant, CWnd* parent,
                                   Model* categoryModel);
    ~CViewContentsChild_PM_PlanBase() override;

    PowerPlanVariant Variant() const noexcept { return m_variant; }
    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void ShowState() override {}
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

    // The check states and the current plan name by POWERPLAN_STATUS.
    void UpdatePlanRadios();
    // Each combo of the page on the row of its timeout; the page redrawn.
    void UpdateTimeoutCombos();

    kit8::CEvoCheckButton* PlanButton(UINT id) const;
    kit8::CEvoComboBox* Combo(UINT id) const;
    const CString& CurrentPlanName() const noexcept { return m_strCurrentPlan; }
    // Top of the timeout panel as last drawn (page coordinates).
    int PanelTop() const noexcept { return m_nPanelTop; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    void CreatePlanButton(UINT id, const RECT& rect);
    void CreateTimeoutCombo(UINT id, const RECT& rect);
    // The first plan slot's texts by the optimised plan's presence.
    void ChooseFirstSlot();
    // The optimised-only page's two buttons: 222 by the key, 224 below it.
    void PlaceOptimisedOnlyButtons();
    void Rerender();
    // A text of the page, measured in a box and drawn (mirrored by its own
    // width); its measured box.
    Gdiplus::RectF DrawMeasured(CDC* dc, const CString& text, float size, COLORREF argb, float x, float y,
                                float boxWidth, float boxHeight, int pageWidth);
    void DrawPicture(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y, int w, int h, int pageWidth);
    // The timeout panel from Y down: edges, header, column heads and row
    // labels; keeps the top of row 1's label box for the combos.
    void DrawTimeoutPanel(CDC* dc, int panelY, int pageWidth, int rows, bool withBattery, bool optimisedRows,
                          float headerSize);

    const PowerPlanVariant m_variant;
    kit8::ImagePtr m_pBatteryIcon, m_pMainsIcon, m_pPanelLeft, m_pPanelMiddle, m_pPanelRight;
    std::vector<std::unique_ptr<kit8::CEvoCheckButton>> m_plans;
    std::vector<std::unique_ptr<kit8::CEvoComboBox>> m_combos;
    CString m_strCurrentPlan;
    CString m_strFirstName, m_strFirstDescription;
    int m_nLastListTop = 0;
    int m_nPanelTop = 0;
    int m_nRowOneTop = 0;
};

class CViewContentsChild_PM_PM : public CViewContentsChild_PM_PlanBase {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_PM_PM(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;
};

class CViewContentsChild_PM_PM_DT : public CViewContentsChild_PM_PlanBase {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_PM_PM_DT(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;
};

class CViewContentsChild_PM_PM_Tessvik : public CViewContentsChild_PM_PlanBase {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_PM_PM_Tessvik(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;
};

// The form the Power category creates for the plan statuses and PCTYPE; null
// when none fits.
CViewContentsChild_BaseDlg* MakePowerPlanPage(CWnd* parent, Model* categoryModel, int powerSaver,
                                              int highPerformance);

class Controller_ContentsChild_PM_PlanBase : public Controller_ContentsChild_Feature {
public:
    Controller_ContentsChild_PM_PlanBase(View* view, PowerPlanVariant variant);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    void LoadPlanState();
    void ReadPlanStatus();
    void LoadTimeouts();
    bool TimeoutsChanged();
    void ApplyTimeoutChoice(unsigned index, UINT combo);

private:
    CViewContentsChild_PM_PlanBase* Page() const;
    void SelectPlan(const wchar_t* command, int code);
    void ShowPlanState();
    void RestoreDefaultPlans();
    void RefreshPage();
    void Redraw() { RefreshViewGated("PM_PM_UPDATE"); }
    bool ShowsBattery() const;

    const PowerPlanVariant m_variant;
};

class Controller_ContentsChild_PM_PM : public Controller_ContentsChild_PM_PlanBase {
public:
    explicit Controller_ContentsChild_PM_PM(View* view)
        : Controller_ContentsChild_PM_PlanBase(view, PowerPlanVariant::kNotebook) {}
};

class Controller_ContentsChild_PM_PM_DT : public Controller_ContentsChild_PM_PlanBase {
public:
    explicit Controller_ContentsChild_PM_PM_DT(View* view)
        : Controller_ContentsChild_PM_PlanBase(view, PowerPlanVariant::kDesktop) {}
};

class Controller_ContentsChild_PM_PM_Tessvik : public Controller_ContentsChild_PM_PlanBase {
public:
    explicit Controller_ContentsChild_PM_PM_Tessvik(View* view)
        : Controller_ContentsChild_PM_PlanBase(view, PowerPlanVariant::kOptimisedOnly) {}
};
