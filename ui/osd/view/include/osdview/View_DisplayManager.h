// The OSD window: a hidden layered dialog that observes the OSD model and,
// on each notification, has the viewer of the model's map code draw it.
#pragma once

#include <osdview/ImageViewer.h>

#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>
#include <ovelmfc/dialog.h>

#include <functional>
#include <vector>

class View_DisplayManager : public CDialog, public View {
public:
    // Makes the view's controller (Controller_DisplayManager in the
    // modules); null leaves the view without one.
    using ControllerFactory = std::function<Controller*(View_DisplayManager*)>;

    // Windows 7: no parent, template 6000. Windows 8: the given parent,
    // template 9000. The window is made with Create(TemplateId(), parent).
    View_DisplayManager(Model* model, osdview::OsdBuild build, ControllerFactory make_controller,
                        CWnd* parent = nullptr);
    ~View_DisplayManager() override;

    UINT TemplateId() const;
    // Right after the dialog window exists: title, layered style, current
    // folder at the host program's, viewers bound.
    void PrepareWindow();

    void OnModelUpdate(Subject* subject) override;
    Controller* CreateController() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT_PTR id);

    ImageViewerImp* CurrentViewer() const { return m_pCurrentViewer; }
    HotkeyImageViewer& Hotkey() { return m_HotkeyViewer; }
    PowerSwitchImageViewer& PowerSwitch() { return m_PowerSwitchViewer; }
    DisplayImageViewer& DisplaySwitch() { return m_DisplayViewer; }
    NoticeMsgImageViewer& Notice() { return m_NoticeViewer; }
    RFImageViewer& Radios() { return m_RFViewer; }

    static constexpr UINT_PTR kKeyBlockTimer = 1;
    static constexpr UINT kKeyBlockMilliseconds = 5200;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The viewer of a map code by its UI type, with the values it needs
    // copied in; null keeps the current one.
    ImageViewerImp* ChooseViewer(int ui_type, int& map_code);
    void BringToFront();
    // The viewers of this build, in member order.
    std::vector<ImageViewerImp*> Viewers();

    osdview::OsdBuild m_build;
    ControllerFactory m_makeController;
    ImageViewerImp* m_pCurrentViewer = nullptr;
    DummyImageViewer m_DummyViewer;
    HotkeyImageViewer m_HotkeyViewer;
    TurboModeImageViewer m_TurboModeViewer;
    TPPSImageViewer m_TPPSViewer;
    PowerSwitchImageViewer m_PowerSwitchViewer;
    MSGImageViewer m_MSGViewer;
    MultiDisplayImageViewer m_MultiDisplayViewer;
    DisplayImageViewer m_DisplayViewer;
    NoticeMsgImageViewer m_NoticeViewer;
    AnimationImageViewer m_AnimationViewer;
    RFImageViewer m_RFViewer;
};
