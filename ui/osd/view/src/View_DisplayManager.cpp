/*
 * Owns the display window and its viewers, and turns model changes into pictures. PrepareWindow
 * must run once the window exists; until then updates cannot draw. OnModelUpdate reads the model,
 * lets ChooseViewer pick a viewer by interface type and map code, copies the values into that
 * viewer and then calls its Prepare and Draw. The chosen viewer stays current, so a later update
 * that selects none is drawn by it again. The build decides which viewers take part.
 */
#include <osdview/View_DisplayManager.h>

#include "stored_value.h"

#include <osdview/resource.h>

#include <ovel/module_path.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using osdview::ValueOr;
using osdview::EntryOr;

constexpr int kNoOsd = -1;
constexpr int kAirplaneAnimationCode = 29;
constexpr int kAirplaneResultCode = 30;
constexpr int kWirelessLanOnCode = 70;
constexpr int kWirelessLanOffCode = 71;
constexpr int kWirelessAbsent = 2;  // a radio state: not present

}  // namespace

BEGIN_MESSAGE_MAP(View_DisplayManager, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

View_DisplayManager::View_DisplayManager(Model* model, osdview::OsdBuild build, ControllerFactory make_controller,
                                         CWnd* parent)
    : CDialog(build == osdview::OsdBuild::kWindows7 ? IDD_OSD_WINDOW_WIN7 : IDD_OSD_WINDOW_WIN8,
              build == osdview::OsdBuild::kWindows7 ? nullptr : parent),
      View(model),
      m_build(build),
      m_makeController(std::move(make_controller)) {
    // Set separately because Viewers() leaves this one out on the Windows 8 build.
    m_DummyViewer.SetBuild(build);
    for (ImageViewerImp* viewer : Viewers()) viewer->SetBuild(build);
    View::Initialize();
}

View_DisplayManager::~View_DisplayManager() = default;

UINT View_DisplayManager::TemplateId() const { return m_nIDTemplate; }

// The pointers refer to members, so the view keeps ownership. A viewer not listed here gets no
// window or picture files from PrepareWindow.
std::vector<ImageViewerImp*> View_DisplayManager::Viewers() {
    if (m_build == osdview::OsdBuild::kWindows8) return {&m_HotkeyViewer, &m_PowerSwitchViewer, &m_TPPSViewer};
    return {&m_DummyViewer,       &m_HotkeyViewer,  &m_TurboModeViewer, &m_TPPSViewer,
            &m_PowerSwitchViewer, &m_MSGViewer,     &m_MultiDisplayViewer, &m_DisplayViewer,
            &m_NoticeViewer,      &m_AnimationViewer, &m_RFViewer};
}

Controller* View_DisplayManager::CreateController() {
    return m_makeController ? m_makeController(this) : nullptr;
}

void View_DisplayManager::PrepareWindow() {
    const bool windows7 = m_build == osdview::OsdBuild::kWindows7;
    // UpdateLayeredWindow, which paints the pictures, works only on a window with this style.
    if (!windows7) ModifyStyleEx(0, WS_EX_LAYERED);
    SetWindowText(L"-Display Manager-");
    if (windows7) ModifyStyleEx(0, WS_EX_LAYERED);
    // The viewers open their picture files relative to the host program.
    const std::wstring folder = ovel::FolderOfPath(ovel::ModulePath(nullptr));
    // This must come before InitViewer, which opens files by name. The directory counts for the
    // whole process and is needed later too, as some viewers load their files in Prepare.
    if (!folder.empty()) ::SetCurrentDirectoryW(folder.c_str());
    for (ImageViewerImp* viewer : Viewers()) viewer->InitViewer(m_hWnd);
    // Set last: OnModelUpdate takes a null pointer as a sign that the window is not ready.
    m_pCurrentViewer = windows7 ? static_cast<ImageViewerImp*>(&m_DummyViewer) : &m_HotkeyViewer;
}

LRESULT View_DisplayManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The controller sees a message before the dialog handles it; there may be none, as when no
    // factory was given.
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, message, wParam, lParam);
    return CDialog::WindowProc(message, wParam, lParam);
}

void View_DisplayManager::OnTimer(UINT_PTR id) {
    if (m_build != osdview::OsdBuild::kWindows7) {
        Default();
        return;
    }
    if (id != kKeyBlockTimer) return;
    // Windows timers repeat, so it is stopped at its first tick to end the key block just once.
    KillTimer(kKeyBlockTimer);
    Model* model = GetModel();
    if (model && ValueOr(*model, "KEYEVENT_BLOCKING", 0) == 1) model->SetValue("KEYEVENT_BLOCKING", 0);
}

// Returns the viewer for this update, or null to keep the current one. It also hands that viewer
// the values only it needs. The map code is passed by reference because a wireless result can be
// turned into a hotkey code, which the caller then stores in the viewer.
ImageViewerImp* View_DisplayManager::ChooseViewer(int ui_type, int& map_code) {
    Model& model = *GetModel();
    const bool windows7 = m_build == osdview::OsdBuild::kWindows7;
    auto hotkey_for = [&](int code) {
        // The icon page is stored under the map code, the same entry that the hotkey viewer's
        // Prepare reads; a code without one uses page 0.
        m_HotkeyViewer.SetValue("MAPCODE_ICON", code, EntryOr(model, "MAPCODE_ICON", code, 0));
        m_HotkeyViewer.SetValue("MAXKBDLEVEL", ValueOr(model, "MAXKBDLEVEL", 8));
        return &m_HotkeyViewer;
    };
    switch (ui_type) {
        case 0: return hotkey_for(map_code);
        case 1: {
            ImageViewerImp* chosen = nullptr;
            if (map_code == 32) {
                m_PowerSwitchViewer.SetValue("MAXINDEX", model.GetValue("MAXINDEX"));
                chosen = &m_PowerSwitchViewer;
            } else if (map_code == 34) {
                chosen = &m_TPPSViewer;
            } else if (!windows7) {
                return nullptr;
            } else if (map_code == 3) {
                m_MultiDisplayViewer.SetValue("ALLDISPLAYDEVICENUMBER", ValueOr(model, "ALLDISPLAYDEVICENUMBER", -1));
                m_MultiDisplayViewer.SetValue("MAXINDEX", ValueOr(model, "MAXINDEX", 0));
                chosen = &m_MultiDisplayViewer;
            } else if (map_code == 53) {
                chosen = &m_TurboModeViewer;
            } else if (map_code == 1) {
                m_DisplayViewer.SetValue("MODELNAME", ValueOr(model, "MODELNAME", 0));
                for (const char* key : {"CONNECTEDDISPLAY", "CURRENTMODE", "EXISTPROFILE"})
                    m_DisplayViewer.SetValue(key, model.GetValue(key));
                chosen = &m_DisplayViewer;
            }
            // Other selections redraw the current viewer with the new one.
            ImageViewerImp& target = chosen ? *chosen : *m_pCurrentViewer;
            target.SetValue("INDEX", model.GetValue("INDEX"));
            return chosen;
        }
        case 2: return windows7 ? &m_NoticeViewer : nullptr;
        case 3: return windows7 ? &m_MSGViewer : nullptr;
        case 4:
            if (!windows7) return nullptr;
            if (map_code == kAirplaneAnimationCode) {
                // Setting the same timer again restarts it, so repeated updates with this code
                // extend the key block.
                SetTimer(kKeyBlockTimer, kKeyBlockMilliseconds);
                m_AnimationViewer.SetValue("MAXLEVEL", ValueOr(model, "MAXLEVEL", 3));
                return &m_AnimationViewer;
            }
            if (map_code == kAirplaneResultCode) {
                ShowWindow(SW_HIDE);
                // A result without the toggle's values shows no radio.
                int status[5];
                // Missing entries count as not present, so the values below are defined in any
                // case.
                for (int i = 0; i < 5; ++i) status[i] = EntryOr(model, "WIRELESSSTATUS", i, kWirelessAbsent);
                // Only the wireless LAN is present: its icon alone.
                if (status[0] != kWirelessAbsent && status[1] == kWirelessAbsent && status[2] == kWirelessAbsent) {
                    // States 1, 2, 2 give code 70 and 0, 2, 2 give 71, both drawn as a plain
                    // hotkey icon. With 1, 0, 2 the second radio is present and the radio viewer
                    // is used. The last two entries play no part in this test.
                    map_code = status[0] != 0 ? kWirelessLanOnCode : kWirelessLanOffCode;
                    m_HotkeyViewer.SetValue("MAPCODE_ICON", map_code, EntryOr(model, "MAPCODE_ICON", map_code, 0));
                    return &m_HotkeyViewer;
                }
                m_RFViewer.SetValue("MAXINDEX", ValueOr(model, "MAXINDEX", 0));
                for (int i = 0; i < 5; ++i) m_RFViewer.SetValue("WIRELESSSTATUS", i, status[i]);
                return &m_RFViewer;
            }
            return nullptr;
        default: return nullptr;
    }
}

void View_DisplayManager::OnModelUpdate(Subject*) {
    Model& model = *GetModel();
    const bool windows7 = m_build == osdview::OsdBuild::kWindows7;
    const int level = ValueOr(model, "LEVEL", 0);
    int map_code = ValueOr(model, "MAPCODE", kNoOsd);
    int index = 0;
    // The default is written back to the model as well, because ChooseViewer reads INDEX from
    // there.
    if (!model.getValue("INDEX", index)) {
        index = 0;
        model.SetValue("INDEX", 0);
    }
    // A map code without an entry has type 0 and goes to the hotkey viewer.
    const int ui_type = EntryOr(model, "MAPCODE_UITYPE", map_code, 0);
    const int model_name = ValueOr(model, "MODELNAME", 0);
    const int erase = ValueOr(model, "ERASE", 1);
    if (windows7) {
        char text[64];
        std::snprintf(text, sizeof text, "View_DisplayManager nMapCode:%d", map_code);
        ::OutputDebugStringA(text);
    }
    // The current viewer is reset too, since it may have a window of its own, as the notice viewer
    // does.
    if (map_code == kNoOsd) {
        ShowWindow(SW_HIDE);
        if (m_pCurrentViewer) m_pCurrentViewer->Reset();
        return;
    }
    if (!m_pCurrentViewer) return;  // PrepareWindow has not run
    // From here map_code may differ from the model's value.
    if (ImageViewerImp* chosen = ChooseViewer(ui_type, map_code)) m_pCurrentViewer = chosen;
    ImageViewerImp& viewer = *m_pCurrentViewer;
    if (windows7) viewer.SetValue("IS_STARTER", model.GetValue("IS_STARTER"));
    // The values must be in the viewer before Prepare, which picks pages and placement from them.
    viewer.SetValue("LEVEL", level);
    viewer.SetValue("MAPCODE", map_code);
    viewer.SetValue("INDEX", index);
    viewer.SetValue("MODELNAME", model_name);
    viewer.SetValue("PCTYPE", model.GetValue("PCTYPE"));
    viewer.SetValue("ERASE", erase);
    viewer.Prepare();
    viewer.Draw();
    BringToFront();
    // Placing the window hid it, so it is shown again here, without taking the focus.
    ShowWindow(SW_SHOWNA);
}

void View_DisplayManager::BringToFront() {
    constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // If the settings hub is open, the window is first put directly behind it in the window order;
    // the second call then makes it topmost. Position, size and focus stay as they are.
    if (HWND hub = ::FindWindowW(nullptr, L"_Korvane Settings Hub")) ::SetWindowPos(m_hWnd, hub, 0, 0, 0, 0, kKeepPlace);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
}
