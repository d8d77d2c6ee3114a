// The movie colour window: one layered top-level window titled
// "-MovieColorEnhancer-" that keeps the engine's movie colour enhancer
// started, turns the on/off request 0x5220 into commands and shows the
// badges when the engine reports that colour setting starts or ends.
#pragma once

#include <movieenhancer/BadgeAnimations.h>
#include <movieenhancer/FrameClock.h>

#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>

#include <windows.h>

#include <memory>
#include <vector>

namespace movie {

inline constexpr UINT kOnOffRequest = 0x5220;
inline constexpr WPARAM kOnOffRequestTag = 5000;
inline constexpr wchar_t kWindowTitle[] = L"-MovieColorEnhancer-";
inline constexpr wchar_t kWindowClass[] = L"OvelMovieEnhancer";

class MovieEnhancerModule;

}  // namespace movie

class View_MovieEnhancer : public View {
public:
    View_MovieEnhancer(Model* model, movie::MovieEnhancerModule& module);
    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override;

    HWND m_hWnd = nullptr;
    movie::MovieEnhancerModule& module;
};

class Controller_MovieEnhancer : public Controller {
public:
    explicit Controller_MovieEnhancer(View_MovieEnhancer* view);
    void OnModelUpdate(Subject* subject) override;
    bool OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    using Controller::OnMsg;

    // The XML monitors: command starts and "RestartServer"; command ends
    // and events.
    static void OnXmlCommand(const char* text);
    static void OnEffectorEvent(const char* text);

private:
    void OnStart(HWND hwnd);
    void OnDestroy();
    movie::MovieEnhancerModule& module_;
};

namespace movie {

// What the module's exports work on; the module has one, with the
// multimedia frame clock.
class MovieEnhancerModule {
public:
    explicit MovieEnhancerModule(FrameClock& clock);
    ~MovieEnhancerModule();
    MovieEnhancerModule(const MovieEnhancerModule&) = delete;
    MovieEnhancerModule& operator=(const MovieEnhancerModule&) = delete;

    HWND Create() noexcept;  // Ovel_CreateWindow
    int Destroy() noexcept;  // Ovel_DestroyWindow
    [[nodiscard]] HWND Window() const noexcept { return view_.m_hWnd; }
    // The badges of the live window; null when there is none.
    [[nodiscard]] BadgeAnimations* Badges() const noexcept { return badges_; }

    // The module is being freed: a window still there goes without ending
    // GDI+ (see ovel::GdiplusModuleSession).
    void DestroyAtUnload() noexcept;

private:
    friend class ::Controller_MovieEnhancer;
    static LRESULT CALLBACK MovieEnhancerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void BuildBadgeAnimations(HWND hwnd);
    void ReleaseBadgeAnimations();

    FrameClock& clock_;
    Model model_;
    View_MovieEnhancer view_;
    bool class_registered_ = false;
    bool observer_attached_ = false;
    bool unloading_ = false;
    BadgeAnimations* badges_ = nullptr;
    // Every set built: a frame callback of a destroyed window may still
    // arrive, so a set is kept (without pictures) until the module goes.
    std::vector<std::unique_ptr<BadgeAnimations>> built_;
};

// The standard-call command observer the module attaches once.
void CALLBACK OnCmdCallback(DWORD command);

}  // namespace movie
