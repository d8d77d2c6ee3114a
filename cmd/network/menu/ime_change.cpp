/*
 * Moves the foreground application to another keyboard layout when the model and the UI language
 * qualify. The command's Run hands over to one function, which joins the foreground thread's input
 * to find its focus window and posts the request there. Unmet conditions and exceptions give null,
 * which Run ignores.
 */
#include <ovelcmd/network/pc_info.h>

#include <ovelcmd/engine/environment.h>

namespace ovelcmd {

HWND ChangeImeOfForegroundWindow() noexcept {
    // The function is noexcept, so an exception from building the language text would end the
    // process if it got out.
    try {
        const std::wstring language = UiLanguageId();
        if (!IsImeConfigureModel()) return nullptr;
        if (language != L"0804" && language != L"0419") return nullptr;
        ::OutputDebugStringW(L"Virtual-ALT IME change");

        HWND foreground = ::GetForegroundWindow();
        if (!foreground) return nullptr;
        const DWORD self = ::GetCurrentThreadId();
        const DWORD owner = ::GetWindowThreadProcessId(foreground, nullptr);
        // The focus window of another thread is visible only with its input
        // attached; the attachment is undone before returning.
        const bool attached = owner != 0 && owner != self && ::AttachThreadInput(self, owner, TRUE);
        HWND focus = ::GetFocus();
        if (focus) {
            HKL previous = ::ActivateKeyboardLayout(reinterpret_cast<HKL>(HKL_NEXT), 0);
            ::PostMessageW(focus, WM_INPUTLANGCHANGEREQUEST, 0, reinterpret_cast<LPARAM>(previous));
        }
        if (attached) ::AttachThreadInput(self, owner, FALSE);
        return focus;
    } catch (...) {
        ::OutputDebugStringW(L"IME change: out of memory");
        return nullptr;
    }
}

}  // namespace ovelcmd

CmdOnImeChange::CmdOnImeChange::CmdOnImeChange() { SetDesc(L"Change IME configuration when Right-ALT in CHS/RUS OS"); }

void CmdOnImeChange::CmdOnImeChange::Run() { ovelcmd::ChangeImeOfForegroundWindow(); }
