// The Windows 7 OSD window's controller: loads the map-code tables, runs the
// start-up commands, answers window messages, command events and special
// keys, and ends each OSD when its time is up.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <osdcontrol/controller_common.h>

#include <windows.h>

#include <string>

namespace osd7 {

class Controller_DisplayManager : public Controller, public osd::OsdTimer {
public:
    explicit Controller_DisplayManager(View* view);
    ~Controller_DisplayManager() override;

    void Update(Subject* subject) override;
    void OnModelUpdate(Subject* subject) override;
    // For every message of the OSD dialog before its own processing.
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer() override;

    void HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleMapCode(int code, int altState);

    // The command client's XML monitors.
    static void OnXmlCommand(const char* xml) noexcept;
    static void ReleaseXmlNotification(const char* xml) noexcept;

    // The live controller of the module; null while none exists.
    static Controller_DisplayManager* Current();

private:
    Model& TheModel() const { return *GetModel(); }
    void TakeEvent(const char* xml);
    void RunNotify();
    void StartUp();
    void FollowVolumeChange();
    void HandleHidVolumeChange();
    void ApplyVolumeChange(const char* changingKey);

    HPOWERNOTIFY m_hPowerNotify = nullptr;
};

}  // namespace osd7
