// OvelDeployer: "/INSTALL" after the suite was installed, "/UNINSTALL" before
// it is removed. Pushes the engine's deployment command for the running
// Windows version, closing the suite's windows and processes first on
// removal. Any other command line deploys nothing.
#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>

#include <ovel/account.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace {

constexpr DWORD kCloseWaitMs = 2000;
constexpr DWORD kDeployWaitMs = 5000;
constexpr int kWindows7 = 8;
constexpr int kWindows8 = 9;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line_text, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    OVELAPI_Init(nullptr);

    const std::wstring command_line = command_line_text ? command_line_text : L"";
    const bool install = command_line == L"/INSTALL";
    const bool uninstall = command_line == L"/UNINSTALL";
    if (!install && !uninstall) return 0;  // nothing to deploy

    const int version = ovelapi::Push(L"CmdPCInfo::GetWindowsVersion").Result(0);

    OVELAPI_HANDLE deployment = 0;
    if (version == kWindows7 || version == kWindows8) {
        if (install) {
            deployment = OVELAPI_GetCommand(version == kWindows7 ? L"CmdDeployment::CmdInstallationTask"
                                                                 : L"CmdDeployment::CmdInstallationTaskForWin8");
        } else if (uninstall) {
            ovelapi::Push(L"CmdSettingsHub::CloseDialog");
            deployment = OVELAPI_GetCommand(version == kWindows7 ? L"CmdDeployment::CmdUninstallTask"
                                                                 : L"CmdDeployment::CmdUninstallTaskForWin8");
            ::Sleep(kCloseWaitMs);
            ovelapi::Push(L"CmdSettingsHub::DestroyKSettings");
            ovelapi::Push(L"CmdSettingsHub::DestroyOvelSettingsCmdServer");
        }
    }

    ::Sleep(kDeployWaitMs);
    if (deployment) {
        OVELAPI_SetParamString(deployment, 0, ovel::CurrentUserName().c_str());
        OVELAPI_PushCommand(deployment);
    }
    return 0;
}
