// The key hook: the hidden window "-KeyHook Dialog-" that turns presses of
// the notebook's special keys into map codes and pushes each one as a
// CmdKeyhook::CmdGetInput or CmdKeyhook::CmdGetHIDInput with XML
// notification on, and the commands that start and stop it.
#pragma once

#include <ovel/unique_handle.h>

#include <ovelbase/Command.h>
#include <ovelbase/Observer.h>

#include <windows.h>

#include <string>

class CmdKeyhook {
public:
    class CmdStart : public Command {
    public:
        CmdStart();
        Command* GetInstance() override { return new CmdStart; }
        void Run() override;
    };

    class CmdStop : public Command {
    public:
        CmdStop();
        Command* GetInstance() override { return new CmdStop; }
        void Run() override;
    };

    class CmdIsRunning : public Command {
    public:
        CmdIsRunning();
        Command* GetInstance() override { return new CmdIsRunning; }
        void Run() override;
    };

    // The three carriers of key events: filled by the window, empty Run.
    class CmdGetInput : public Command {
    public:
        CmdGetInput();
        Command* GetInstance() override { return new CmdGetInput; }
        void Run() override {}
    };

    class CmdGetNotify : public Command {
    public:
        CmdGetNotify();
        Command* GetInstance() override { return new CmdGetNotify; }
        void Run() override {}
    };

    class CmdGetHIDInput : public Command {
    public:
        CmdGetHIDInput();
        Command* GetInstance() override { return new CmdGetHIDInput; }
        void Run() override {}
    };
};

namespace ovelcmd {

// The ids of the registered messages "TapHookUSB" and "TapHookPS2", taken
// when the engine loads. The USB id is 0 while the USB library reloads.
[[nodiscard]] UINT TapHookUsbMessage() noexcept;
[[nodiscard]] UINT TapHookPs2Message() noexcept;

// One key as the window sees it, from a raw-input or hook record.
struct KeyRecord {
    int virtualKey = 0;
    int scanCode = 0;
    bool extended = false;
    bool release = false;
};

// The one key-hook window of the engine process; created on first use and
// never deleted. Every member runs on the thread that started the hook.
class KeyHookWnd : public Observer {
public:
    static KeyHookWnd& Instance();

    void Update(Subject*) override {}

    // Records the three values; attaches the sources when not running.
    void Start(int osCode, int modelId, bool imeSupport);
    void Stop();

    [[nodiscard]] bool IsRunning() const noexcept { return running_; }
    [[nodiscard]] HWND Window() const noexcept { return window_; }
    [[nodiscard]] bool ImeLoaded() const noexcept { return imeLibrary_.valid(); }

    // The map code of a key or a HID usage; -1 when in neither table.
    [[nodiscard]] int KeyboardMapCode(int virtualKey, bool extended, int scanCode) const;
    [[nodiscard]] int HidMapCode(int usagePage, int usageId) const;

private:
    KeyHookWnd() = default;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyboardRecord(HWND hwnd, WPARAM wParam, LPARAM lParam);
    LRESULT OnUsbRecord(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnDeviceChange(WPARAM wParam, LPARAM lParam);

    bool CreateHookWindow();
    void LoadUsbLibrary();
    void ReleaseUsbAndIme();
    void StartImeHook();
    void ReleaseImeLibrary(bool broadcast);
    void ReloadUsbLibrary();
    void FillMapTables();

    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    ovel::UniqueModule imeLibrary_;
    using HookFn = LRESULT(WINAPI*)();
    HookFn hookStart_ = nullptr;
    HookFn hookStop_ = nullptr;
    int osCode_ = 0;
    int modelId_ = 0;
    bool imeSupport_ = false;
    bool running_ = false;
};

// The record read behind WM_INPUT (keyhook_input.cpp): a test program may
// replace both by defining the same functions.
namespace keyhook {
// The raw-input record of `handle` as GetRawInputData(RID_INPUT) gives it;
// false when none can be read.
bool ReadRawInputRecord(HRAWINPUT handle, std::string& record) noexcept;
// GetKeyState of one virtual key.
SHORT ReadKeyState(int virtualKey) noexcept;
}  // namespace keyhook

}  // namespace ovelcmd
