// Power category: eco mode. Its switch, the option that switches the
// wireless LAN off with eco mode, and a readout of the present power draw
// and the carbon dioxide accounted so far, re-read every 5 seconds while
// the engine samples the meter at that rate.
#pragma once

#include "pages/FeaturePage.h"

#include <functional>
#include <memory>

class CViewContentsChild_PM_Eco : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kSwitch = 226, kWifiOption = 227, kHelp = 258, kDefault = 262;
    static constexpr int kSection = 19;
    static constexpr UINT_PTR kRefreshTimer = 100;

    CViewContentsChild_PM_Eco(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_PM_Eco() override;
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void ShowState() override {}
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

    // "12.345W   |   " and "0.007g": the readout's value texts.
    static CString FormatPower(float watts);
    static CString FormatCo2(float grams);

    kit8::CEvoCheckButton* WifiOption() const noexcept { return m_pWifiOption.get(); }
    kit8::CEvoButton* DefaultButton() const noexcept { return m_pDefault.get(); }
    // The four readout texts as last drawn: power label, power, CO2 label,
    // CO2.
    const CString& ReadoutText(int i) const { return m_strReadout[i]; }

protected:
    CString TitleKey() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    void PlaceEcoControls(int d);
    void ReadValues();
    void ShowOption(int value);
    void Rerender();

    kit8::ImagePtr m_pBoxLeft, m_pBoxMiddle, m_pBoxRight;
    std::unique_ptr<kit8::CEvoCheckButton> m_pWifiOption;
    float m_fPower = 0, m_fCo2 = 0;
    CString m_strReadout[4];
    int m_nLastDescriptionBottom = 0;
};

class Controller_ContentsChild_PM_Eco : public Controller_ContentsChild_Feature {
public:
    // Stores the option's registry value; 1 when it was written.
    using OptionWriter = std::function<int(int value)>;
    static const wchar_t kOptionKey[];
    static const wchar_t kOptionValue[];

    explicit Controller_ContentsChild_PM_Eco(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // The registry write used for the option (the administrator's write by
    // default).
    void SetOptionWriter(OptionWriter writer) { m_writeOption = std::move(writer); }

    void LoadWifiStatus();
    void SwitchKeepGoingTimer(bool shown);
    void ApplyEcoSwitch(int state);
    static int ReadEcoWifiSetting();
    // The option in the registry, and in the model only once it is there.
    void WriteEcoWifiSetting(int value);
    void LoadEcoData();
    void RestoreEcoDefaults();

private:
    void ShowFlow(HWND page);
    void Pulse() { NotifyGated("PM_ECO_UPDATE"); }

    OptionWriter m_writeOption;
};
