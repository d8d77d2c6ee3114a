// The Windows 8 OSD window's controller: fewer OSDs, more pushed commands,
// the touchpad keys, notices to the Windows 8 settings window, and the key
// hook started again at every timeout.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <osdcontrol/controller_common.h>

#include <windows.h>

namespace osd8 {

class Controller_DisplayManager : public Controller, public osd::OsdTimer {
public:
    explicit Controller_DisplayManager(View* view);
    ~Controller_DisplayManager() override;

    // After every notification of the model: "KEYHOOK" 0.
    void Update(Subject* subject) override;
    void OnModelUpdate(Subject* subject) override;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer() override;

    void HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleMapCode(int code);

    static void OnXmlCommand(const char* xml) noexcept;
    static void ReleaseXmlNotification(const char* xml) noexcept;

    static Controller_DisplayManager* Current();

private:
    Model& TheModel() const { return *GetModel(); }
    void TakeEvent(const char* xml);
    void RunNotify();
    void StartUp();
    void HandlePrivateMessage(UINT message, WPARAM wParam, LPARAM lParam);
    int QueryTouchpadType();
    void ToggleTouchpad();
    void EnableTouchpad();
    void DisableTouchpad();

    HPOWERNOTIFY m_hPowerNotify = nullptr;
};

}  // namespace osd8
