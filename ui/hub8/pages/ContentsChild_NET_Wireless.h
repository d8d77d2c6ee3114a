// Network category: the Bluetooth and the mobile broadband radios, each on
// a switch in a section of its own that exists only when the notebook has
// the device. The page shows what it asked for without reading it back.
#pragma once

#include "pages/FeaturePage.h"

#include <kit8/resources.h>

class CViewContentsChild_NET_Wireless : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr int kBluetoothSection = 24, kModemSection = 25, kSectionHeight = 125;
    static constexpr UINT kBluetoothSwitch = 192, kModemSwitch = 193;
    static constexpr UINT kBluetoothHelp = 271, kModemHelp = 273;
    static constexpr UINT kBluetoothDefault = 272, kModemDefault = 274;

    CViewContentsChild_NET_Wireless(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_NET_Wireless() override;
    Controller* CreateController() override;

    // ShowRadioStates: each existing section's switch from its status, on
    // for 1 only.
    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

    kit8::CEvoSlideButton* RadioSwitch(int section) const noexcept;
    CWnd* DefaultButton(int section) const noexcept;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct RadioSection {
        std::unique_ptr<kit8::CEvoSlideButton> toggle;
        std::unique_ptr<kit8::CEvoButton> help;
        std::unique_ptr<kit8::CEvoTextButton> reset;
        int lastBottom = 0;
    };
    RadioSection& Of(int section) noexcept { return section == kBluetoothSection ? m_bluetooth : m_modem; }
    const RadioSection& Of(int section) const noexcept {
        return section == kBluetoothSection ? m_bluetooth : m_modem;
    }

    kit8::StreamPicture m_bluetoothIcon, m_modemIcon, m_line;
    RadioSection m_bluetooth, m_modem;
};

class Controller_ContentsChild_NET_Wireless : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_NET_Wireless(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ReadRadioStates();
    void SwitchRadio(const char* key, const wchar_t* enable, const wchar_t* disable, int on);
    void ResetRadio(const char* key, const wchar_t* initialiser);
};
