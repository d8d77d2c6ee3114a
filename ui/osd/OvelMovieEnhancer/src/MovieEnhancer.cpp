/*
 * Runs a layered, topmost window that shows the movie colour badges, and ties it to the command
 * API. Creating the window pushes the start command, builds the badge animations and attaches the
 * XML monitors; destroying it detaches them, pushes the stop command and releases the animations.
 * Window messages go from the window procedure to the view, whose pointer sits in the window's
 * extra bytes, and on to its controller. Effector events come in through static callbacks and find
 * the controller through a file-level pointer. The window class and the command observer are set
 * up once per module and outlive each window.
 */
#include <movieenhancer/MovieEnhancer.h>

#include <ovelapi/named_command.h>

#include <ovel/account.h>
#include <ovel/module_path.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovelapi/ovelapi.h>

#include <string>

namespace {

constexpr wchar_t kCmdStart[] = L"MovieColorEnhancer::CmdStart";
constexpr wchar_t kCmdStop[] = L"MovieColorEnhancer::CmdStop";
constexpr wchar_t kCmdSetOn[] = L"MovieColorEnhancer::CmdSetOn";
constexpr wchar_t kCmdSetOff[] = L"MovieColorEnhancer::CmdSetOff";
constexpr char kEffectorObserver[] = "MovieColorEnhancer::CmdEffectorObserver";
constexpr char kRestartServer[] = "RestartServer";
constexpr wchar_t kInitialTitle[] = L"OvelMovieEnhancer";
constexpr int kColourSettingStarts = 1;
constexpr int kColourSettingEnds = 0;

// The controller the effector events go to; set at WM_CREATE.
Controller_MovieEnhancer* g_effector_controller = nullptr;

void PushStart() { ovelapi::NamedCommand(kCmdStart).Text(0, ovel::CurrentUserName()).Push(); }

// The API calls its observers with its own convention; the module's
// observer is the standard-call OnCmdCallback.
void ObserveCommand(OVELAPI_HANDLE command) { movie::OnCmdCallback(command); }

}  // namespace

// ---------------------------------------------------------------- view

View_MovieEnhancer::View_MovieEnhancer(Model* model, movie::MovieEnhancerModule& owner)
    : View(model), module(owner) {}

Controller* View_MovieEnhancer::CreateController() { return new Controller_MovieEnhancer(this); }

// ---------------------------------------------------------------- controller

Controller_MovieEnhancer::Controller_MovieEnhancer(View_MovieEnhancer* view) : Controller(view), module_(view->module) {}

void Controller_MovieEnhancer::OnModelUpdate(Subject* subject) {
    if (!subject) return;
    const std::string name = subject->GetSubjectName();
    if (name == kEffectorObserver) return;
    ::OutputDebugStringA("\n");
    ::OutputDebugStringA(name.c_str());
}

// Returns false for every message, so the window procedure always goes on to DefWindowProcW and
// the unnamed result stays untouched.
bool Controller_MovieEnhancer::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT&) {
    switch (message) {
        case WM_CREATE: OnStart(hwnd); break;
        case WM_DESTROY: OnDestroy(); break;
        case movie::kOnOffRequest:
            // lParam 0 asks for on and any other value for off, so 1 and -1 both push kCmdSetOff.
            if (wParam == movie::kOnOffRequestTag) ovelapi::Push(lParam == 0 ? kCmdSetOn : kCmdSetOff);
            break;
        case movie::kStartCollapseStarter:
            if (movie::BadgeAnimations* badges = module_.Badges()) badges->OnStartCollapseStarter(wParam);
            break;
        default: break;
    }
    return false;
}

void Controller_MovieEnhancer::OnStart(HWND hwnd) {
    PushStart();
    ::SetWindowTextW(hwnd, movie::kWindowTitle);
    // The badges come before the monitors below, so that the first event already finds a
    // controller and animations to drive.
    if (!module_.Badges()) module_.BuildBadgeAnimations(hwnd);
    g_effector_controller = this;
    OVELAPI_AttachXMLCmdMonitor(&Controller_MovieEnhancer::OnXmlCommand, &Controller_MovieEnhancer::OnEffectorEvent);
}

void Controller_MovieEnhancer::OnDestroy() {
    // Undoes OnStart from the outside in: no monitor is attached any more when the badges go.
    OVELAPI_DetachXMLCmdMonitor(&Controller_MovieEnhancer::OnXmlCommand, &Controller_MovieEnhancer::OnEffectorEvent);
    ovelapi::Push(kCmdStop);
    module_.ReleaseBadgeAnimations();
}

void Controller_MovieEnhancer::OnXmlCommand(const char* text) {
    XmlCmdMessage message;
    if (!text || !message.Read(text)) return;
    // The comparison is case-sensitive. The enhancer is started again for the current user without
    // touching the window.
    if (message.Name == kRestartServer) PushStart();
}

void Controller_MovieEnhancer::OnEffectorEvent(const char* text) {
    XmlCmdMessage message;
    if (!text || !message.Read(text)) return;
    // The status is the second event: events "2", "1" show the on badge and "2", "0" the off
    // badge. Fewer than two events are ignored, as is any other status.
    if (message.Name != kEffectorObserver || message.Events.size() < 2) return;
    const int status = xmlcmd::ParseNumber(message.Events[1]);
    Controller_MovieEnhancer* controller = g_effector_controller;
    if (!controller) return;
    movie::BadgeAnimations* badges = controller->module_.Badges();
    if (!badges) return;
    if (status == kColourSettingStarts) badges->ShowMovieColorOn();
    else if (status == kColourSettingEnds) badges->ShowMovieColorOff();
}

namespace movie {

// ---------------------------------------------------------------- module

MovieEnhancerModule::MovieEnhancerModule(FrameClock& clock) : clock_(clock), view_(&model_, *this) {
    view_.Initialize();
}

MovieEnhancerModule::~MovieEnhancerModule() { DestroyAtUnload(); }

void MovieEnhancerModule::DestroyAtUnload() noexcept {
    // DestroyWindow sends WM_DESTROY before it returns, so ReleaseBadgeAnimations sees the flag
    // while it is set.
    unloading_ = true;
    Destroy();
    unloading_ = false;
}

HWND MovieEnhancerModule::Create() noexcept {
    const bool first = !class_registered_;
    HINSTANCE instance = ovel::ModuleOf(reinterpret_cast<const void*>(&MovieEnhancerWndProc));
    if (first) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &MovieEnhancerWndProc;
        // Room for one pointer at offset 0, where the window procedure keeps the view.
        wc.cbWndExtra = sizeof(void*);
        wc.hInstance = instance;
        wc.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kWindowClass;
        ::RegisterClassExW(&wc);
        class_registered_ = true;
    }
    // An existing window is replaced, so its stop command is pushed before the new window's start
    // command.
    if (view_.m_hWnd) Destroy();
    // WM_CREATE runs inside this call: badges, title and start command are done when it returns.
    // The view travels as the creation parameter.
    HWND window = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST, kWindowClass, kInitialTitle, WS_OVERLAPPEDWINDOW, 0,
                                    0, 100, 100, nullptr, nullptr, instance, &view_);
    if (window) {
        view_.m_hWnd = window;
        ::SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(&view_));
    }
    if (first && !observer_attached_) {
        OVELAPI_AttachCmdObserver(&ObserveCommand);
        observer_attached_ = true;
    }
    return window;
}

int MovieEnhancerModule::Destroy() noexcept {
    // A copy is needed, as WM_NCDESTROY clears the view's handle during DestroyWindow.
    HWND window = view_.m_hWnd;
    if (!window) return 0;
    const BOOL destroyed = ::DestroyWindow(window);
    view_.m_hWnd = nullptr;
    return destroyed;
}

void MovieEnhancerModule::BuildBadgeAnimations(HWND hwnd) {
    // Earlier sets stay in built_ after their release, so a frame callback that arrives late still
    // finds its object alive.
    built_.push_back(std::make_unique<BadgeAnimations>(hwnd, clock_));
    badges_ = built_.back().get();
}

void MovieEnhancerModule::ReleaseBadgeAnimations() {
    if (!badges_) return;
    badges_->Release(!unloading_);
    badges_ = nullptr;
}

LRESULT CALLBACK MovieEnhancerModule::MovieEnhancerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        ::SetWindowTextW(hwnd, kWindowTitle);
    }
    // Messages sent before WM_CREATE find 0 here and get the default handling.
    if (auto* view = reinterpret_cast<View_MovieEnhancer*>(::GetWindowLongPtrW(hwnd, 0))) {
        // Set before the controller sees WM_CREATE, thus before CreateWindowExW has returned the
        // handle.
        if (message == WM_CREATE) view->m_hWnd = hwnd;
        if (message == WM_NCDESTROY) {
            // Destroyed by whatever means: the module forgets the window.
            ::SetWindowLongPtrW(hwnd, 0, 0);
            // Only the window the view still refers to is forgotten; a newer handle stays.
            if (view->m_hWnd == hwnd) view->m_hWnd = nullptr;
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        LRESULT result = 0;
        if (Controller* controller = view->GetController();
            controller && controller->OnMsg(hwnd, message, wParam, lParam, result))
            return result;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void CALLBACK OnCmdCallback(DWORD) {}

}  // namespace movie
