// What both OSD modules do at their exports: one hidden OSD window at a
// time, with GDI+ started for its life.
#pragma once

#include <osdview/View_DisplayManager.h>

#include <ovelbase/Model.h>

#include <ovel/gdiplus_session.h>

class OsdWindowModule {
public:
    OsdWindowModule(osdview::OsdBuild build, View_DisplayManager::ControllerFactory make_controller);
    OsdWindowModule(const OsdWindowModule&) = delete;
    OsdWindowModule& operator=(const OsdWindowModule&) = delete;

    // The dialog creation result (1: created); 0 when a window exists. The
    // view object stays after a failed creation, so that only a destroy
    // allows the next one.
    int Create(Model& model, CWnd* parent) noexcept;
    // Destroys the window, its view and controller, and ends GDI+.
    void Destroy() noexcept;
    // When the module is freed with its window still there (under the loader
    // lock): the window goes, GDI+ is left as it is, since ending it waits for
    // its thread.
    void DestroyAtUnload() noexcept;

    [[nodiscard]] View_DisplayManager* View() const noexcept { return view_; }

private:
    void DestroyView() noexcept;

    osdview::OsdBuild build_;
    View_DisplayManager::ControllerFactory make_controller_;
    View_DisplayManager* view_ = nullptr;
    ovel::GdiplusModuleSession gdiplus_{std::defer_lock};
};
