// Deployment: the suite's one-time work on a notebook. The first start after
// the factory image reached the user (once per machine, never in audit
// mode), the installation and the removal, each with a Windows 7 and a
// Windows 8 task, as fixed sequences of the steps below. No step reports a
// failure to the caller; a failing step leaves its settings as they were.
//
// Runs on the command thread; nothing here throws.
#pragma once

#include <ovelbase/Command.h>

#include <ovelcmd/system/keyboard_backlight.h>  // kKeyboardBacklightKey
#include <ovelcmd/system/power_plan.h>          // kEcoModeKey

#include <windows.h>

#include <string>
#include <vector>

namespace ovelcmd {

// "FirstOOBE" and "FirstAudit" (REG_DWORD, HKEY_LOCAL_MACHINE).
inline constexpr wchar_t kFirstStartKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";
inline constexpr wchar_t kKeyboardLayoutKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Keyboard Layout";
// In the 64-bit registry view.
inline constexpr wchar_t kCurrentPathKey[] = L"SOFTWARE\\Korvane\\CurrentPath";
inline constexpr wchar_t kFastBootShortcut[] =
    L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Korvane\\Korvane Fast Boot.lnk";
inline constexpr wchar_t kSettingsShortcutTail[] = L"\\Microsoft\\Windows\\Start Menu\\Programs\\Korvane\\Settings.lnk";
inline constexpr wchar_t kVolumeBannerAppId[] = L"Korvane.Settings.VolumeBanners";
inline constexpr wchar_t kCredentialProvider32[] = L"HiberOffCredProvider32.dll";
inline constexpr wchar_t kCredentialProvider64[] = L"HiberOffCredProvider64.dll";

// The boot optimiser's default exemptions, in writing order.
[[nodiscard]] const std::vector<std::wstring>& StartupExemptionEntries();
// The right Alt key sends E0 3E (the IME hook's language switch): 20 bytes.
[[nodiscard]] const std::vector<BYTE>& ImeScancodeMap();

int IsFirstOobe() noexcept;
void MarkFirstOobeDone() noexcept;
[[nodiscard]] int ReadFirstAudit() noexcept;
void MarkFirstAuditDone() noexcept;
// The name a task's parameter names becomes the engine's user only when it
// differs from the stored one, is not empty and is the served session's
// user.
void ApplyTaskUserName(const std::wstring& name) noexcept;
// The served session's user becomes the engine's user; a failed query, or
// an empty name, keeps the user it has.
void SetUserFromServedSession() noexcept;

int ApplyOobeAdaptiveBrightness() noexcept;
int RestoreAdaptiveBrightness() noexcept;
void ConfigureAmbientLightSensor() noexcept;
// 3 when the BIOS reports 5 levels, else that number.
[[nodiscard]] int DefaultKeyboardBacklightLevel(int levelCount) noexcept;
void SetDefaultKeyboardBacklight() noexcept;
void ConfigureImeKeys() noexcept;
void WriteImeScancodeMap() noexcept;
int SetBalancedAhciLinkPower() noexcept;
// "<folder>\help\HelpVersion.ini" with doubled backslashes made single.
[[nodiscard]] std::wstring HelpVersionPath(const std::wstring& folder);
// "HelpVersion" from the suite's folder's help\HelpVersion.ini; 1 when the
// file was found and the value written.
int StoreHelpVersion() noexcept;
// 1 when the value was written.
int WriteOvelSettingsString(const std::wstring& name, const std::wstring& text) noexcept;
void WriteEcoModeDefaults() noexcept;
// From the suite's own folder into System32, never over an existing file;
// 1 when both were copied.
int CopyHiberOffCredProviderDlls() noexcept;
// Whether the model name holds one of the models that keep the fast-boot
// shortcut.
[[nodiscard]] bool KeepsFastBootShortcut(const std::wstring& modelName) noexcept;
void RemoveFastBootShortcut() noexcept;
// Into the start-up store's "Exempt" key, in the store's registry view.
void WriteStartupExemptions() noexcept;
// The settings program under the number 60000; its path by Windows version
// and processor.
[[nodiscard]] std::wstring CurrentPathProgram(int osVersionCode, bool is64BitWindows);
void RegisterCurrentPath() noexcept;
void UnregisterCurrentPath() noexcept;
void TagSettingsShortcut() noexcept;
HRESULT SetShortcutAppUserModelId(const std::wstring& shortcutPath) noexcept;
void WriteSlateDockDefaults() noexcept;
// The user-hive rows only while the engine knows the user's SID.
void DeleteSuiteRegistryKeys() noexcept;

// The tasks.
void RunOobeTaskWindows7() noexcept;
void RunOobeTaskWindows8() noexcept;
void RunInstallationTaskWindows7() noexcept;
void RunInstallationTaskWindows8() noexcept;
void RunUninstallTaskWindows7() noexcept;
void RunUninstallTaskWindows8() noexcept;

}  // namespace ovelcmd

class CmdDeployment {
public:
#define OVEL_DEPLOYMENT_COMMAND(Name)                        \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_DEPLOYMENT_COMMAND(CmdOOBEtask);
    OVEL_DEPLOYMENT_COMMAND(CmdInstallationTask);
    OVEL_DEPLOYMENT_COMMAND(CmdUninstallTask);
    OVEL_DEPLOYMENT_COMMAND(CmdCopyHiberOffCredProviderDll);
    OVEL_DEPLOYMENT_COMMAND(CmdOOBEtaskForWin8);
    OVEL_DEPLOYMENT_COMMAND(CmdInstallationTaskForWin8);
    OVEL_DEPLOYMENT_COMMAND(CmdUninstallTaskForWin8);
#undef OVEL_DEPLOYMENT_COMMAND
};
