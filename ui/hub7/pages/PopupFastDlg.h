// The fast boot options popup: switches for the fast BIOS mode (when the
// firmware has it) and the Windows boot animation, each applied the moment
// it moves, and the button to the boot items popup. Closes only through OK.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>
#include <widgets/resources.h>
#include <widgets/switches.h>
#include <widgets/wnd_shadow.h>

#include <memory>

class CEvoTextButton;

// The window half of the popup. It owns its controls and images through smart pointers and reads
// its state from the model, while Controller_PopupFastDlg receives the messages and drives it
// through the public methods.
class CPopupFastDlg : public CDialog, public View {
public:
    static constexpr UINT kTemplate = 7147;
    static constexpr int kWidth = 466;
    static constexpr int kHeight = 409;
    // The window is 38 pixels shorter when HasBios() is false. The two region bitmaps below come
    // in the same pair, so a change to a height needs the matching region shape.
    static constexpr int kHeightWithoutBios = 371;
    static constexpr UINT kBiosSwitch = 110017;
    static constexpr UINT kAnimationSwitch = 110018;
    static constexpr UINT kBootItemsButton = 110020;
    static constexpr UINT kOkButton = 200028;
    static constexpr UINT kRegionBitmap = 7173;
    static constexpr UINT kRegionBitmapWithoutBios = 7174;

    explicit CPopupFastDlg(Model* model);
    ~CPopupFastDlg() override;

    Controller* CreateController() override;
    // Model changes are ignored here, so the switches follow the model when SetSwitchesFromModel
    // is called.
    void OnModelUpdate(Subject*) override {}

    // Size, place and controls for the model's fast BIOS mode.
    void BuildControls();
    void SetSwitchesFromModel();
    void EndWith(int result) { EndDialog(result); }

    // The accessors lend raw pointers. The unique_ptr members keep ownership, and each result is
    // null until its control has been created.
    CSlideButton* BiosSwitch() const noexcept { return m_pBiosSwitch.get(); }
    CSlideButton* AnimationSwitch() const noexcept { return m_pAnimationSwitch.get(); }
    CEvoTextButton* BootItemsButton() const noexcept { return m_pBootItems.get(); }
    CEvoTextButton* OkButton() const noexcept { return m_pOk.get(); }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    // Reporting the background as erased avoids flicker, but leaves OnPaint to cover the whole
    // client area.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    int Key(const char* key) const;
    // The value 2 stands for firmware without the mode. Other values, 0 included, count as having
    // it.
    bool HasBios() const { return Key("FASTBIOSMODE") != 2; }
    void DrawSeparator(Gdiplus::Graphics& g, int y, int width);

    CWndShadow m_Shadow;
    widgets::ImagePtr m_pTitleIcon;
    std::unique_ptr<CSlideButton> m_pBiosSwitch, m_pAnimationSwitch;
    std::unique_ptr<CEvoTextButton> m_pBootItems, m_pOk;
    widgets::ImagePtr m_pSeparatorLeft, m_pSeparatorMiddle, m_pSeparatorRight;
    widgets::ImagePtr m_pBarLeft, m_pBarMiddle, m_pBarRight;
};

class Controller_PopupFastDlg : public Controller {
public:
    // The same view goes to the base and into m_pPopup, which keeps the concrete type so that the
    // popup's own methods can be called. The pointer is not owned.
    explicit Controller_PopupFastDlg(CPopupFastDlg* view) : Controller(view), m_pPopup(view) {}

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;

private:
    void SetMode(const wchar_t* command, const char* key, LPARAM state);
    void RunBootItemsPopup();

    CPopupFastDlg* m_pPopup;
};
