/*
 * Runs a self-deleting settings window whose messages go to its controller before they get any
 * handling of their own. Creation has two stages: the hidden dialog comes first, and its
 * WM_INITDIALOG lets the controller attach to the engine and fill the window model, then the frame
 * view is built on that model. Messages about outside changes stop at the controller, which raises
 * flags in the model, notifies, and lowers them again. Closing takes one path from every source:
 * the controller lets the engine go, then the dialog either ends the window or ends the open modal
 * popups and tries again when the last has left. Because handlers can destroy the window they run
 * in, a dispatch counter decides when the object may be deleted.
 */
#include "SettingsHub2Dlg.h"

#include "Popups.h"
#include "ViewMain.h"
#include "hub_module.h"
#include "resource.h"

#include <kit8/module_look.h>
#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>
#include <ovel/open_trace.h>
#include <ovelui/deferred_render.h>

namespace {

constexpr UINT kWifiChanged = 0x450;
constexpr UINT kMobileApChanged = 0x460;
constexpr UINT kBrightnessChanged = 0x471;
constexpr UINT kSilentModeChanged = 0x473;
constexpr UINT kTouchpadChanged = 0x474;
constexpr UINT kFastBootChanged = 0x4D2;
constexpr UINT kShiftoraSwitched = 0x52C;
constexpr UINT kWirelessEvent = 0x8B1;
// As a signed 32-bit number this is -1224, so it lies outside the small range of the other change
// messages.
constexpr UINT kShiftoraChanged = 0xFFFFFB38;
constexpr WPARAM kResumeAutomatic = 18;
// Posted to itself by the last modal popup to leave while a close waits:
// the close then runs after the page that ran the popup has returned.
constexpr UINT kRunClosePath = WM_APP + 0x2C0;
constexpr int kMainViewId = 1;
// The language code is read through a buffer of this many characters.
constexpr int kLanguageIdChars = 512;

// The empty callbacks serve as a pair of addresses: attach and detach must name the same
// functions.
void IgnoreCommand(OVELAPI_HANDLE) {}
void IgnoreXmlNotification(const char*) {}

}  // namespace

// ---------------------------------------------------------------- dialog

SettingsHub2Dlg::SettingsHub2Dlg() : CDialogEx(IDD_SETTINGSHUB2), View(&ApplicationModel()) { Initialize(); }

// After a normal WM_DESTROY the view list is already empty and the first call does nothing; it
// matters for an object whose window never got that far.
SettingsHub2Dlg::~SettingsHub2Dlg() {
    DestroyChildViews();
    ForgetSettingsDlg(this);
}

Controller* SettingsHub2Dlg::CreateController() { return new Controller_SettingsHub2Dlg(this); }

// Null before CreateChildViews and again after DestroyChildViews, so callers have to check it.
CViewMain_BaseDlg* SettingsHub2Dlg::MainFrame() const {
    return m_childViews.empty() ? nullptr : m_childViews.front();
}

// A message listed here reaches the controller only: WindowProc answers 0 and the MFC dialog never
// sees it. A new change message needs both an entry here and a case in the controller's OnMsg.
bool SettingsHub2Dlg::IsChangeMessage(UINT message) {
    switch (message) {
        case kWifiChanged:
        case kMobileApChanged:
        case kBrightnessChanged:
        case kSilentModeChanged:
        case kTouchpadChanged:
        case kFastBootChanged:
        case kShiftoraSwitched:
        case kWirelessEvent:
        case kShiftoraChanged: return true;
        default: return false;
    }
}

BOOL SettingsHub2Dlg::Create(UINT templateId, CWnd* parent) {
    // The pages and sub-pages are sized more than once while the window is
    // made: their backgrounds are drawn once, for the size they show at.
    const ovelui::RenderHold held;
    // WM_INITDIALOG is handled inside this call, so the controller has set the model's start
    // values before InitDialogContents makes the views that share the model.
    if (!CDialogEx::Create(templateId, parent)) return FALSE;
    ShowWindow(SW_HIDE);
    // FALSE at this point means that the content failed; the hidden dialog itself still exists.
    return InitDialogContents() == 1 ? TRUE : FALSE;
}

BOOL SettingsHub2Dlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    ApplyRightToLeftLayout(m_hWnd);
    return TRUE;
}

BOOL SettingsHub2Dlg::InitDialogContents() {
    ovel::OpenTrace::Mark("hub8: init dialog");
    // LR_SHARED leaves the icon owned by the system, so it is not destroyed anywhere here.
    m_hIcon = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETTINGSHUB2), IMAGE_ICON,
                                              0, 0, LR_DEFAULTSIZE | LR_SHARED));
    if (m_hIcon) ::SetClassLongPtrW(m_hWnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(m_hIcon));

    // The codes are hexadecimal language ids: 0412 is Korean, 0804 Simplified Chinese, 0404 and
    // 0C04 Traditional Chinese (Taiwan and Hong Kong). The face is chosen before the views are
    // made. Without an answer, or with another language, it stays as it was.
    if (const ovelapi::NamedCommand command = ovelapi::Push(L"CmdPCInfo::GetLanguageID"); command.Got()) {
        const CString language(command.ResultText(0, kLanguageIdChars).c_str());
        if (language == L"0412")
            kit8::SetUiFontFace(L"Malgun Gothic");
        else if (language == L"0804")
            kit8::SetUiFontFace(L"Microsoft YaHei");
        else if (language == L"0C04" || language == L"0404")
            kit8::SetUiFontFace(L"Microsoft JhengHei");
    }

    ovel::OpenTrace::Mark("hub8: language read");
    const BOOL created = CreateChildViews();
    ovel::OpenTrace::Mark("hub8: child views");
    if (created == 1) CenterWindow768x700();
    return created;
}

BOOL SettingsHub2Dlg::CreateChildViews() {
    auto* frame = new CViewMain_FirstDlg(this, &m_windowModel);
    // The list owns the frame from here on, even if its Create fails, and MainFrame can already
    // return it while it is being created.
    m_childViews.push_back(frame);
    const BOOL created = frame->Create(IDD_MAIN_FRAME, this);
    ovel::OpenTrace::Mark("hub8: frame made");
    if (frame->GetSafeHwnd()) {
        RECT client;
        GetClientRect(&client);
        frame->MoveWindow(0, 0, client.right, client.bottom);
        ovel::OpenTrace::Mark("hub8: frame placed");
        frame->ShowWindow(SW_SHOW);
    }
    // Also called when the frame has no window: it then finds nothing to show and leaves the
    // current view id at 0.
    ShowMainView();
    return created;
}

// Centres the minimum size horizontally; vertically it does so only if the screen is portrait or
// taller than 700. For 1920 x 1017 this gives x = (1920 - 768) / 2 = 576 and y = 317 / 2 = 158.
// For 1024 x 600 it gives x = 128 and y = 0, where centring would put the top edge at -50, off the
// screen.
POINT SettingsHub2Dlg::PlacementFor(int w, int h) {
    const int x = (w - kMinWidth) / 2;
    int y = 0;
    if (w < h)
        y = (h - kMinHeight) / 2;
    else if (h > kMinHeight)
        y = (h - kMinHeight) / 2;
    return {x, y};
}

void SettingsHub2Dlg::CenterWindow768x700() {
    // A maximized window keeps its place; moving it would give it the small size while it still
    // counts as maximized.
    if (IsZoomed()) return;
    const POINT at = PlacementFor(::GetSystemMetrics(SM_CXFULLSCREEN), ::GetSystemMetrics(SM_CYFULLSCREEN));
    MoveWindow(at.x, at.y, kMinWidth, kMinHeight);
}

void SettingsHub2Dlg::ShowMainView() {
    if (m_nCurrentViewId == kMainViewId) return;
    bool shown = false;
    for (CViewMain_BaseDlg* view : m_childViews) {
        if (!view->GetSafeHwnd()) continue;
        if (view->ViewId() == kMainViewId) {
            view->ShowWindow(SW_SHOW);
            view->SetFocus();
            view->OnActivate(true);
            // ResizeChildren picks its view by this id, so it has to be set before the call below.
            m_nCurrentViewId = kMainViewId;
            shown = true;
        } else {
            view->ShowWindow(SW_HIDE);
        }
    }
    if (shown)
        ResizeChildren();
    else
        m_nCurrentViewId = 0;
}

// Sizes the current view alone. A WM_SIZE that arrives while the dialog is still being created
// finds an empty list and does nothing.
void SettingsHub2Dlg::ResizeChildren() {
    for (CViewMain_BaseDlg* view : m_childViews) {
        if (view->ViewId() != m_nCurrentViewId || !view->GetSafeHwnd()) continue;
        RECT client;
        GetClientRect(&client);
        view->MoveWindow(0, 0, client.right, client.bottom);
        view->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
        break;
    }
}

// Stands in for the MFC paint handler. WM_ERASEBKGND is answered with 1 and paints nothing, so the
// white fill here is the window's only background.
void SettingsHub2Dlg::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (::IsIconic(m_hWnd)) {
        ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    } else {
        RECT client;
        GetClientRect(&client);
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    ::EndPaint(m_hWnd, &ps);
}

// Each window is destroyed before its object is deleted, while the C++ side can still handle the
// last messages. Clearing the list makes a second call harmless.
void SettingsHub2Dlg::DestroyChildViews() {
    for (CViewMain_BaseDlg* view : m_childViews) {
        if (view->GetSafeHwnd()) view->DestroyWindow();
        delete view;
    }
    m_childViews.clear();
}

LRESULT SettingsHub2Dlg::CallController(UINT message, WPARAM wParam, LPARAM lParam) {
    Controller* controller = GetController();
    return controller ? controller->OnMsg(m_hWnd, message, wParam, lParam) : 0;
}

LRESULT SettingsHub2Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Kept because m_hWnd becomes null once a handler destroys the window; the comparisons below
    // detect that.
    const HWND hwnd = m_hWnd;
    // Sent messages nest, so this can exceed 1. It must be balanced by the decrement at the end,
    // which is why no case may return early.
    ++m_nDispatchDepth;
    LRESULT result = 0;
    if (IsChangeMessage(message)) {
        CallController(message, wParam, lParam);
    } else {
        CallController(message, wParam, lParam);
        // A close request tears the window down inside the controller:
        // nothing of the dialog runs after it.
        if (m_hWnd == hwnd && ::IsWindow(hwnd)) {
            switch (message) {
                case WM_PAINT: Paint(); break;
                case WM_ERASEBKGND: result = 1; break;
                case WM_SIZE:
                    result = CDialogEx::WindowProc(message, wParam, lParam);
                    ResizeChildren();
                    break;
                case WM_GETMINMAXINFO: {
                    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                    // Not passed on to MFC: the user cannot drag the window below 768 x 700.
                    info->ptMinTrackSize = {kMinWidth, kMinHeight};
                    break;
                }
                case WM_DESTROY:
                    // The engine's close request is the controller's alone:
                    // while it waits for a popup the window stays whole.
                    if (wParam == Controller_SettingsHub2Dlg::kCloseRequest) break;
                    result = CDialogEx::WindowProc(message, wParam, lParam);
                    // WM_DESTROY reaches a parent before its children are destroyed, so the views
                    // still have their windows and can be taken down in order.
                    DestroyChildViews();
                    CloseWaitPopup();
                    ShowBackgroundShadow(false);
                    break;
                case WM_CLOSE:
                    // Only the controller's close request; already passed on
                    // as such below.
                    break;
                case WM_HELP:
                    CallController(kControllerHelp, 0, 0);
                    result = CDialogEx::WindowProc(message, wParam, lParam);
                    break;
                case WM_TIMER:
                    if (wParam == kWaitPopupTimer) {
                        // Windows timers repeat; killing it first makes this one fire once per
                        // start.
                        KillTimer(kWaitPopupTimer);
                        CloseWaitPopup();
                    }
                    result = CDialogEx::WindowProc(message, wParam, lParam);
                    break;
                default:
                    if (message == kRunClosePath)
                        RunClosePath();
                    else
                        result = CDialogEx::WindowProc(message, wParam, lParam);
                    break;
            }
        }
        // WM_CLOSE becomes the engine's close request by a direct call, so no WM_DESTROY is sent
        // to the window itself. The handle is checked again because the handling above may have
        // ended the window.
        if (message == WM_CLOSE && m_hWnd == hwnd) CallController(WM_DESTROY, Controller_SettingsHub2Dlg::kCloseRequest, 0);
    }
    // The session may end: the window has gone through the close request.
    if (message == WM_QUERYENDSESSION) result = TRUE;
    // If the window went during this message or a nested one, the object dies here. Only the local
    // result may be used afterwards.
    if (--m_nDispatchDepth == 0 && m_bDeletePending) delete this;
    return result;
}

void SettingsHub2Dlg::CreateWaitPopup() {
    // Set before the popup exists: m_pWaitPopup is still null while the popup is being created, so
    // only this flag shows that one is on its way.
    m_bWaitPopupBusy = 1;
    auto* popup = new CPopupWait2Dlg(this);
    popup->Create(kWaitTemplate, nullptr);
    popup->ShowWindow(SW_SHOW);
    m_pWaitPopup = popup;
}

void SettingsHub2Dlg::CloseWaitPopup() {
    CPopupWait2Dlg* popup = m_pWaitPopup;
    if (!popup) return;
    // Cleared before the window is destroyed, so that a nested call during DestroyWindow returns
    // at once instead of deleting the popup twice.
    m_pWaitPopup = nullptr;
    if (popup->GetSafeHwnd()) popup->DestroyWindow();
    delete popup;
    m_bWaitPopupBusy = 0;
}

void SettingsHub2Dlg::ShowBackgroundShadow(bool show) {
    if (!show) {
        CPopupBGShadowDlg* shadow = m_pBgShadow;
        if (!shadow) return;
        m_pBgShadow = nullptr;
        if (shadow->GetSafeHwnd()) shadow->DestroyWindow();
        delete shadow;
        return;
    }
    if (!m_hWnd) return;
    // The settings window comes to the front first and the layer after it, which leaves the layer
    // on top.
    SetForegroundWindow();
    if (!m_pBgShadow) {
        auto* shadow = new CPopupBGShadowDlg(this);
        if (!shadow->Create(kBgShadowTemplate, this)) {
            delete shadow;
            return;
        }
        shadow->ShowWindow(SW_SHOWNOACTIVATE);
        // Stored only after Create has succeeded, so a failed attempt leaves null and the next
        // call tries again.
        m_pBgShadow = shadow;
    }
    m_pBgShadow->SetForegroundWindow();
    RECT client;
    // The layer is placed in screen coordinates, so the client rectangle is mapped: a 768 x 700
    // client area whose corner is at (300, 100) becomes (300, 100)-(1068, 800). This happens on
    // every call with true, also for a layer that already exists.
    GetClientRect(&client);
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    m_pBgShadow->MoveWindow(client.left, client.top, client.right - client.left, client.bottom - client.top);
}

// ---------------------------------------------------------------- close path

void SettingsHub2Dlg::RunClosePath() {
    if (!m_modalPopups.empty()) {
        // Must be set before the popups are ended, since LeaveModalPopup reads it. It is not reset
        // afterwards: once a close has begun to wait, it goes through.
        m_isClosePending = true;  // the last modal popup to leave asks again
        EndModalPopups();
        return;
    }
    EndMainWindow();
}

void SettingsHub2Dlg::SetRunningPopup(CDialog* popup) noexcept {
    if (!m_modalPopups.empty()) m_modalPopups.back().popup = popup;
}

void SettingsHub2Dlg::SetRunningBox(HWND box, int closeAnswer) noexcept {
    // With no counted popup there is no entry to write to, and the box runs without being known to
    // the close path.
    if (m_modalPopups.empty()) return;
    m_modalPopups.back().box = box;
    m_modalPopups.back().boxAnswer = closeAnswer;
}

// With two nested popups and a close waiting, the inner one leaves one entry and posts nothing;
// the outer one empties the list and posts the message that resumes the close.
void SettingsHub2Dlg::LeaveModalPopup() {
    if (!m_modalPopups.empty()) m_modalPopups.pop_back();
    if (m_modalPopups.empty() && m_isClosePending) PostMessage(kRunClosePath);
}

// Cancelled: each loop returns once it next looks, innermost first as the
// stack unwinds.
void SettingsHub2Dlg::EndModalPopups() {
    // An entry with neither popup nor box is counted but not running, and is skipped. Entries stay
    // in the list here; each is removed by LeaveModalPopup when its scope ends.
    for (const RunningPopup& running : m_modalPopups) {
        if (running.popup) running.popup->EndDialog(IDCANCEL);
        if (running.box) ::EndDialog(running.box, running.boxAnswer);
    }
}

// Deletes the object, so the dialog has to be allocated with new and its creator must not delete
// it after the window is gone.
void SettingsHub2Dlg::PostNcDestroy() {
    // Inside a handler of this window the object still runs: it goes once
    // the outermost message has returned.
    if (m_nDispatchDepth > 0)
        m_bDeletePending = true;
    else
        delete this;
}

// ---------------------------------------------------------------- controller

Controller_SettingsHub2Dlg::Controller_SettingsHub2Dlg(SettingsHub2Dlg* dialog)
    : Controller(dialog), m_pDialog(dialog) {
    // A mode change may come before any switch message has given a type.
    m_pDialog->WindowModel().SetValue("SHIFTORACHANGETYPE", 0);
}

// The key reads 1 only until Notify has returned. Lowering it without another Notify keeps a later
// notification about a different key from looking like this change again.
void Controller_SettingsHub2Dlg::Pulse(const char* key) {
    Model& model = m_pDialog->WindowModel();
    model.SetValue(key, 1);
    model.Notify();
    model.SetValue(key, 0);
}

// The return value is 0 for every message, and WindowProc ignores it: the controller cannot answer
// a message or stop its further handling.
LRESULT Controller_SettingsHub2Dlg::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Model& model = m_pDialog->WindowModel();
    switch (message) {
        case WM_INITDIALOG:
            AttachEngineMonitors();
            OVELAPI_AttachXMLCmdMonitor(&IgnoreXmlNotification, &IgnoreXmlNotification);
            break;
        case WM_DESTROY:
            // A real WM_DESTROY does not carry this value, so the teardown is not started again
            // while the window is being destroyed.
            if (wParam == kCloseRequest) TearDown();
            break;
        // The session may end soon after the answer, so the close request runs here, inside the
        // query.
        case WM_QUERYENDSESSION: OnMsg(hwnd, WM_DESTROY, kCloseRequest, 0); break;
        case WM_POWERBROADCAST:
            if (wParam == kResumeAutomatic) Pulse("RESCANWIFI");
            break;
        case kWifiChanged:
            model.SetValue("WIFICHANGE", 1);
            // The detail is stored before Notify so that observers find it together with the
            // raised flag. It keeps its value after the flag is lowered.
            model.SetValue("WIFICHANGEMESSAGE", static_cast<int>(lParam));
            model.Notify();
            model.SetValue("WIFICHANGE", 0);
            break;
        case kMobileApChanged:
            model.SetValue("MOBILEAPCHANGE", 1);
            model.SetValue("MOBILEAPCHANGEMESSAGE", static_cast<int>(wParam));
            model.Notify();
            model.SetValue("MOBILEAPCHANGE", 0);
            break;
        case kBrightnessChanged: Pulse("LCDBRIGHTNESSCHANGE"); break;
        case kSilentModeChanged: Pulse("SILENTMODECHANGE"); break;
        case kTouchpadChanged: Pulse("TOUCHPADCHANGE"); break;
        case kFastBootChanged: Pulse("FASTBOOTCHANGE"); break;
        case kShiftoraSwitched:
            model.SetValue("SHIFTORACHANGE", 1);
            // The type outlasts the pulse: if this message brings 2, a later kShiftoraChanged,
            // which carries no type, is notified with 2 still in the model.
            model.SetValue("SHIFTORACHANGETYPE", static_cast<int>(wParam));
            model.Notify();
            model.SetValue("SHIFTORACHANGE", 0);
            break;
        case kWirelessEvent:
            // Both flags are raised before a single Notify, so observers are told once and see the
            // two changes together.
            model.SetValue("WIRELESSCHANGE", 1);
            model.SetValue("KBDBACKLITCHANGE", 1);
            model.Notify();
            model.SetValue("WIRELESSCHANGE", 0);
            model.SetValue("KBDBACKLITCHANGE", 0);
            break;
        case kShiftoraChanged: Pulse("SHIFTORACHANGE"); break;
        default: break;
    }
    return 0;
}

void Controller_SettingsHub2Dlg::AttachEngineMonitors() {
    OVELAPI_AttachCmdMonitor(&IgnoreCommand, &IgnoreCommand);
    Model& model = m_pDialog->WindowModel();
    model.SetValue("PROGRAM_PRIVILIGE", ovelapi::Push(L"CmdGetProgramPermissionLevel").Result(0));
    model.SetValue("MUITEST", ovelapi::Push(L"CmdMuiTest::GetStatus").Result(0));
    model.SetValue("SHIFTORA_INSTALLED", ovelapi::Push(L"CmdShiftora::HasShiftoraStatus").Result(0));
    // The engine's close request may come from a process of lower integrity.
    using FilterFn = BOOL(WINAPI*)(UINT, DWORD);
    // The function is looked up at run time, and the step is skipped if user32 does not have it.
    // The filter applies to the whole process, not just to this window.
    if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll"))
        if (auto filter = reinterpret_cast<FilterFn>(
                reinterpret_cast<void (*)()>(::GetProcAddress(user32, "ChangeWindowMessageFilter"))))
            filter(WM_DESTROY, MSGFLT_ADD);
}

// When the engine reports the 5-second timer as running, that one is turned off with 0 and the
// 1-minute one turned on with 1. The second command is sent even if the first got no answer; only
// the trace lines depend on the answers.
void Controller_SettingsHub2Dlg::StopEcoModeTimer() {
    if (ovelapi::Push(L"CmdEcoMode::GetEcoModeRunningTimer5Sec").Result(0) == 0) return;
    if (ovelapi::Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {0}).Got())
        ::OutputDebugStringW(L"ChangeEcoModeTimer STOP\n");
    if (ovelapi::Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1}).Got())
        ::OutputDebugStringW(L"ChangeEcoModeTimer START\n");
}

void Controller_SettingsHub2Dlg::TearDown() {
    // A request while the window waits for its popups only ends them again.
    if (!m_pDialog->IsClosePending()) {
        // Detaches in the reverse order of attaching. The posted retry calls RunClosePath directly
        // and repeated requests skip this block, so a close that waits for popups detaches only
        // once.
        OVELAPI_DetachXMLCmdMonitor(&IgnoreXmlNotification, &IgnoreXmlNotification);
        StopEcoModeTimer();
        OVELAPI_DetachCmdMonitor(&IgnoreCommand, &IgnoreCommand);
    }
    // Comes last because it may end the window; nothing after it touches the dialog.
    m_pDialog->RunClosePath();
}
