// OvelSpeedupManager: keeps a hidden window "OvelSpeedUpManager" that
// switches the notebook's quiet mode (BIOS silent mode, quiet optical
// drives, the power saver scheme) on message 0x33BE, and leaves it when the
// window closes. At start it resets the silent settings and restores the
// scheme that quiet mode replaced.
#include <ovelmfc/app.h>
#include <ovelmfc/dialog.h>

#include <ovel/tools/tirn_access.h>
#include <ovel/trace.h>
#include <ovel/window_icons.h>
#include <ovelcmd/system/odd_speed.h>

#include <commctrl.h>
#include <windows.h>

#include <optional>

#include "quiet_mode_settings.h"
#include "resource.h"

namespace {

constexpr wchar_t kWindowTitle[] = L"OvelSpeedUpManager";
constexpr UINT kQuietModeMessage = 0x33BE;
constexpr int kSilentModeFunction = 0x32;

// Every optical drive to its quiet (on) or normal setting.
void SetSilentForOdd(bool on) noexcept {
    ovel::Trace(L"SetSilentForOdd : GetVersionExe");
    ovelcmd::ApplyOddSpeed(on ? 1 : 0);
}

class COvelSpeedupManagerDlg : public CDialog {
public:
    COvelSpeedupManagerDlg() : CDialog(IDD_OVELSPEEDUPMANAGER_DIALOG), tirn_(ovel::tools::TirnLibraryRule::SpeedupManager) {
        tirn_.Load();
    }

    void ReleaseBios() noexcept { tirn_.Release(); }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ovel::SetWindowIcons(m_hWnd, ovel::LoadWindowIcons(AfxGetResourceHandle(), IDR_MAINFRAME));
        ::SetWindowTextW(m_hWnd, kWindowTitle);
        // Another program does the job on this machine.
        if (speedup::FindShiftoraProgram()) return TRUE;

        const DWORD eco = speedup::ReadEcoModeFlag();
        const unsigned char previous = speedup::ReadQuietMode();
        SetSilentForOdd(false);
        ApplySilentModeBios(0, false);
        speedup::WriteQuietMode(0);

        std::optional<GUID> target;
        if (eco != 0)
            target = speedup::ReadBatteryManagerScheme(L"KorvaneEcoMode");
        else if (previous != 0)
            target = speedup::RestoreSchemeGuid();
        if (target) speedup::SetActiveScheme(*target);
        return TRUE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_WINDOWPOSCHANGING:
                // Never shown.
                reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
                break;
            case kQuietModeMessage:
                if (wParam == 1 || wParam == 0) SwitchQuietMode(wParam == 1, static_cast<int>(lParam));
                return 0;
            case WM_DESTROY:
            case WM_CLOSE:
            case WM_QUIT:
                if (speedup::ReadQuietMode() == 1) SwitchQuietMode(false, 0);
                break;
            default: break;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    void SwitchQuietMode(bool on, int option) noexcept {
        SetSilentForOdd(on);
        ApplySilentModeBios(option, on);
        const unsigned char previous = speedup::ReadQuietMode();
        speedup::WriteQuietMode(on ? 1 : 0);
        std::optional<GUID> target;
        if (on) {
            // Two requests in a row keep the scheme from before the first.
            if (previous != 1) {
                if (const std::optional<GUID> active = speedup::ActiveScheme()) speedup::SaveSchemeGuid(*active);
            }
            target = speedup::kPowerSaverScheme;
        } else {
            target = speedup::RestoreSchemeGuid();
        }
        if (target) speedup::SetActiveScheme(*target);
    }

    // BIOS silent mode; 1 done, 0 failed or no BIOS access.
    int ApplySilentModeBios(int option, bool on) noexcept {
        if (!tirn_.IsLoaded()) return 0;
        tirn_.SendProbe(kSilentModeFunction);
        unsigned char request[ovel::tools::kTirnRequestSize] = {};
        if (on) {
            request[0] = 1;
            request[2] = option == 0 ? 0x81 : option == 1 ? 0x80 : 0;
        }
        if ((tirn_.Call(kSilentModeFunction, request) & 0xFF) == 0) return 1;
        // Once more without the option.
        request[2] = 0;
        return (tirn_.Call(kSilentModeFunction, request) & 0xFF) == 0 ? 1 : 0;
    }

    ovel::tools::TirnAccess tirn_;
};

}  // namespace

class COvelSpeedupManagerApp : public CWinAppEx {
public:
    BOOL InitInstance() override {
        if (::FindWindowW(nullptr, kWindowTitle)) return FALSE;
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CWinAppEx::InitInstance();
        COvelSpeedupManagerDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        dialog.ReleaseBios();
        return FALSE;
    }
};

COvelSpeedupManagerApp theApp;
