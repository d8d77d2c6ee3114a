/*
 * Owns one OSD window and the GDI+ session it draws with. Create starts GDI+ before the view is
 * built, and Destroy stops it only after the view is gone. A set view_ is what blocks a second
 * Create, even if the dialog itself failed.
 */
#include <osdmodule/osd_module.h>

#include <osdcontrol/diagnostics.h>

#include <ovel/text.h>
#include <ovel/trace.h>

#include <ovelmfc/gdiplus_headers.h>

#include <cstdio>

namespace {

// The viewers' failures go to the module's diagnostics.
void ReportToDiagnostics(const char* text) { osd::ReportOsdMessage(ovel::WidenAnsi(text ? text : "").c_str()); }

}  // namespace

OsdWindowModule::OsdWindowModule(osdview::OsdBuild build, View_DisplayManager::ControllerFactory make_controller)
    : build_(build), make_controller_(std::move(make_controller)) {}

int OsdWindowModule::Create(Model& model, CWnd* parent) noexcept {
    if (view_) return 0;
    osdview::SetOsdReporter(ReportToDiagnostics);
    try {
        gdiplus_.Start();
        view_ = new View_DisplayManager(&model, build_, make_controller_, parent);
        // The dialog has no parent window; WM_INITDIALOG starts the controller.
        const BOOL created = view_->Create(view_->TemplateId(), nullptr);
        if (created == 1) view_->PrepareWindow();
        return created;
    } catch (const PropertyException& e) {
        ovel::TraceFormat("%s: %s\n", "Ovel_CreateWindow", e.getMessage().c_str());
    } catch (const std::exception& e) {
        ovel::TraceFormat("%s: %s\n", "Ovel_CreateWindow", e.what());
    }
    // Reached only after an exception. If the window already existed when, say, PrepareWindow
    // threw, the caller still gets 1 and has a window to destroy later.
    return view_ && view_->GetSafeHwnd() ? 1 : 0;
}

void OsdWindowModule::DestroyView() noexcept {
    View_DisplayManager* view = view_;
    // Cleared before the window goes, so that code running during DestroyWindow finds View() null.
    view_ = nullptr;
    try {
        if (view->GetSafeHwnd()) view->DestroyWindow();
        delete view;
    } catch (const PropertyException& e) {
        ovel::TraceFormat("%s: %s\n", "Ovel_DestroyWindow", e.getMessage().c_str());
    } catch (const std::exception& e) {
        ovel::TraceFormat("%s: %s\n", "Ovel_DestroyWindow", e.what());
    }
}

void OsdWindowModule::Destroy() noexcept {
    if (!view_) return;
    DestroyView();
    gdiplus_.Stop();
}

void OsdWindowModule::DestroyAtUnload() noexcept {
    if (view_) DestroyView();
}
