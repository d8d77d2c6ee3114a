/*
 * Runs the commands that start helper, support and help programs and a program named by the
 * caller. Most Run methods build a path and pass it to a launcher that works in the user's
 * session; the periodic hidden runner uses the shell directly, and two commands have a separate
 * route for an engine that is not the local system. Commands that raise a window afterwards set
 * their run flag, start the program and a timer, then raise the window and clear the flag in
 * OnTimer.
 */
#include <ovelcmd/system/program_execution.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/params.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/engine/process_start.h>
#include <ovelcmd/engine/program_launch.h>

#include <hwfeat/HwFeat.h>

#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <shellapi.h>

#include <vector>

namespace ovelcmd {

namespace {

// Time given to a started program to create its window before the single attempt to bring it
// forward.
constexpr DWORD kFrontDelayMs = 3000;
// Ten minutes between two runs of the hidden runner.
constexpr DWORD kRunnerPeriodMs = 600000;

// Shell execution with the given verb and show command, no owner window and
// no error box (it would hold the command thread).
bool ShellStart(const wchar_t* verb, const std::wstring& file, const wchar_t* parameters, const wchar_t* folder,
                int show) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOASYNC makes the call complete its work before returning, as a command thread may
    // have no message loop to finish it later. SEE_MASK_NOCLOSEPROCESS makes the shell fill
    // hProcess.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = folder;
    info.nShow = show;
    const bool started = ::ShellExecuteExW(&info) != FALSE;
    // Under SEE_MASK_NOCLOSEPROCESS the caller owns this handle. Closing it does not end the
    // program.
    ovel::UniqueHandle process(info.hProcess);  // not waited for
    return started;
}

// The first of two places that holds the program, started as the session
// user.
void StartFirstOf(const wchar_t* first, const wchar_t* second) {
    // The second place is also tried when the first file exists but does not start.
    if (FileExists(first) == 1 && LaunchInUserSession(first, L"", false) == 1) return;
    ::OutputDebugStringW((std::wstring(L"Program not found, trying: ") + second).c_str());
    if (FileExists(second) != 1 || LaunchInUserSession(second, L"", false) != 1)
        ::OutputDebugStringW((std::wstring(L"Program not found: ") + second).c_str());
}

// Accepts "C:\x", "C:/x" and anything that begins with two backslashes. "C:x" and "\x" are refused
// because they depend on the current folder or drive. The size test comes first so that path[2]
// exists.
bool IsFullPath(const std::wstring& path) {
    return (path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           path.rfind(L"\\\\", 0) == 0;
}

}  // namespace

// The choice follows Windows, not this build: a 32-bit engine on 64-bit Windows still picks the
// 64-bit runner.
std::wstring ExpressCacheRunnerPath() {
#if defined(_WIN64)
    const bool windows64 = true;
#else
    BOOL wow64 = FALSE;
    // A failed query counts as 32-bit Windows.
    const bool windows64 = ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
#endif
    return SuiteProgramPath(windows64 ? L"HwCallHost64.exe" : L"HwCallHost32.exe");
}

// Puts back the ampersand in a topic name that arrives with two spaces in its place. The text is
// taken by value, so the caller's string stays as it was.
std::wstring HelpLocation(std::wstring text) {
    static const std::wstring from = L"Background  Screen Saver";
    static const std::wstring to = L"Background & Screen Saver";
    bool changed = false;
    // The search goes on behind the inserted text. A match at 0 replaces 24 characters by 25, and
    // the next search starts at 25, so nothing is examined twice.
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        changed = true;
    }
    if (changed) ::OutputDebugStringW(L"Change HTML address");
    return text;
}

}  // namespace ovelcmd

using namespace ovelcmd;

// Every program with a window starts as the served session's user on the
// user's desktop: started by the engine (local system in the command
// server) it would run with the system's rights on that desktop.

CmdProgramExecution::CmdExecuteSPDIFOnOff::CmdExecuteSPDIFOnOff() { SetDesc(L"Run ODM-BatteryWarning"); }
void CmdProgramExecution::CmdExecuteSPDIFOnOff::Run() {
    LaunchInUserSession(SuiteProgramPath(L"ODM-BatteryWarning.exe"), L"", false);
}

CmdProgramExecution::CmdExecuteBatteryReplace::CmdExecuteBatteryReplace() { SetDesc(L"Run ODM-BatteryWarning"); }
void CmdProgramExecution::CmdExecuteBatteryReplace::Run() {
    // The same program as CmdExecuteSPDIFOnOff starts; the argument alone tells it which case this
    // is.
    LaunchInUserSession(SuiteProgramPath(L"ODM-BatteryWarning.exe"), L"/BATTERYREPLACE", false);
}

CmdProgramExecution::CmdExecuteProtectionCenter::CmdExecuteProtectionCenter() { SetDesc(L"Run ProtectionCenter"); }
void CmdProgramExecution::CmdExecuteProtectionCenter::Run() {
    constexpr wchar_t kFirst[] = L"C:\\Program Files\\Softex\\OmniPass\\scureapp.exe";
    // When the fixed path exists the command ends here, whether or not the launch worked; the
    // registry is asked only if the file is absent.
    if (FileExists(kFirst) == 1) {
        LaunchInUserSession(kFirst, L"", false);
        ::OutputDebugStringW(L"Find OmniPass \n");
        return;
    }
    std::wstring folder;
    // The 64-bit view matters to a 32-bit engine, which would otherwise be given the x86 program
    // folder.
    if (const ovel::UniqueRegKey key =
            ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", ovel::k64BitView))
        folder = ovel::ReadRegistryText(key.get(), L"ProgramFilesDir", 256, ovel::RegistryTextType::kSz)
                     .value_or(std::wstring());
    folder += L"\\Softex\\OmniPass";
    const std::wstring program = folder + L"\\scureapp.exe";
    // Opened just to learn whether the program is there and may be executed.
    ovel::UniqueHandle file(::CreateFileW(program.c_str(), GENERIC_EXECUTE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    // Closed before the launch, so this handle and its sharing mode cannot get in the way of the
    // start.
    file.reset();
    if (LaunchInUserSession(program, L"", false) != 1)
        ::OutputDebugStringW(L"The protection program could not be started");
}

CmdProgramExecution::CmdExecuteDozeguard::CmdExecuteDozeguard() {
    SetDesc(L"Run Dozeguard program. Command execute this program with noraml previlige");
}
void CmdProgramExecution::CmdExecuteDozeguard::Run() {
    // Stays set until OnTimer clears it, so the command counts as running while the window is
    // awaited.
    SetRunFlag(true);
    StartFirstOf(L"C:\\Program Files\\Korvane\\Dozeguard\\Dozeguard.exe",
                 L"C:\\Program Files (x86)\\Korvane\\Dozeguard\\Dozeguard.exe");
    StartTimer(kFrontDelayMs);
}
void CmdProgramExecution::CmdExecuteDozeguard::OnTimer() {
    // Stopped first to make the timer fire once; otherwise the window would be pulled forward
    // every three seconds.
    StopTimer();
    BringWindowToFront(L"_Dozeguard", false);
    SetRunFlag(false);
}

CmdProgramExecution::CmdExecuteOvelFileShare::CmdExecuteOvelFileShare() {
    SetDesc(L"Run OvelFileShare program. Command execute this program with noraml previlige");
}
void CmdProgramExecution::CmdExecuteOvelFileShare::Run() {
    // Follows the same sequence as CmdExecuteDozeguard: flag, start, timer, then raising the
    // window in OnTimer.
    SetRunFlag(true);
    StartFirstOf(L"C:\\Program Files\\Korvane\\Ovel File Share\\OvelFileShare.exe",
                 L"C:\\Program Files (x86)\\Korvane\\Ovel File Share\\OvelFileShare.exe");
    StartTimer(kFrontDelayMs);
}
void CmdProgramExecution::CmdExecuteOvelFileShare::OnTimer() {
    StopTimer();
    BringWindowToFront(L"Ovel File Share", true);
    SetRunFlag(false);
}

CmdProgramExecution::CmdExecuteCarepoint::CmdExecuteCarepoint() {
    SetDesc(L"Run Carepoint program. Command execute this program with noraml previlige");
}
void CmdProgramExecution::CmdExecuteCarepoint::Run() {
    // A support program that already shows one of these titles is brought forward, and no second
    // copy is started.
    HWND window = ::FindWindowW(nullptr, L"_Ovel Carepoint");
    if (!window) window = ::FindWindowW(nullptr, L"_kSupport");
    if (window) {
        ::BringWindowToTop(window);
        ::SetForegroundWindow(window);
        ::SetFocus(window);
        return;
    }
    // The order is the preference: the first file that exists is used, even if a later one is
    // installed too.
    static const wchar_t* const kPaths[] = {
        L"C:\\Program Files\\Korvane\\Ovel Carepoint\\PellmarMain.exe",
        L"C:\\Program Files (x86)\\Korvane\\Ovel Carepoint\\PellmarMain.exe",
        L"C:\\Program Files\\Korvane\\kSupport\\QuillonMain.exe",
        L"C:\\Program Files (x86)\\Korvane\\kSupport\\QuillonMain.exe",
        L"C:\\Program Files\\Korvane\\Carepoint\\QuillonMain.exe",
        L"C:\\Program Files (x86)\\Korvane\\Carepoint\\QuillonMain.exe",
    };
    // Started elevated, as it always was: now through the user's session.
    for (const wchar_t* path : kPaths) {
        if (!FileExists(path)) continue;
        StartElevatedInUserSession(path, L"");
        // Ends the search whatever the start gave, unlike StartFirstOf, which moves on when a
        // start fails.
        return;
    }
    ::OutputDebugStringW(L"No support program found");
}

CmdProgramExecution::CmdExecuteHotlane::CmdExecuteHotlane() { SetDesc(L"Run Hotlane.exe."); }
void CmdProgramExecution::CmdExecuteHotlane::Run() { LaunchInUserSession(SuiteProgramPath(L"Hotlane.exe"), L"/s", true); }

CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup::CmdExecuteBatteryLifeExtenderPopup() {
    SetDesc(L"To show popup window of Battery Life Extender.");
}
void CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup::Run() {
    // Status 0 means that no popup is wanted, so nothing is started.
    if (GetBatteryLifeExtenderPopupStatus() == 0) return;
    if (LaunchInUserSession(SuiteProgramPath(L"QVDMessageBox.exe"), L"/BLE", true) == 1)
        ::OutputDebugStringW(L"Battery Life Extender popup started");
}

CmdProgramExecution::CmdExecuteExpressCacheRun::CmdExecuteExpressCacheRun() {
    SetDesc(L"Run ExpressCacheRun.exe to get ExpressCache info. Should be called only once.");
}
void CmdProgramExecution::CmdExecuteExpressCacheRun::Run() {
    SetRunFlag(true);
    // Runs the program at once; the timer alone would give the first run after ten minutes.
    OnTimer();
    // OnTimer neither stops this timer nor clears the run flag, so the runs repeat and the command
    // stays marked as running.
    StartTimer(kRunnerPeriodMs);
}
// The runner shows no window: it stays the engine's own start, hidden.
void CmdProgramExecution::CmdExecuteExpressCacheRun::OnTimer() {
    // The result is not looked at: a start that fails is simply tried again at the next period.
    ShellStart(L"open", ExpressCacheRunnerPath(), L"/info", nullptr, SW_HIDE);
}

CmdProgramExecution::CmdExecuteHiberOff::CmdExecuteHiberOff() { SetDesc(L"Run HiberOff"); }
void CmdProgramExecution::CmdExecuteHiberOff::Run() {
    SetRunFlag(true);
    // Its manifest asks for administrator rights: elevated through the
    // user's session.
    StartElevatedInUserSession(SuiteProgramPath(L"HiberOff.exe"), L"");
    ::OutputDebugStringW(L"[Ovel Settings] HiberOff.exe execute");
    StartTimer(kFrontDelayMs);
}
void CmdProgramExecution::CmdExecuteHiberOff::OnTimer() {
    // One shot, as in the other commands that raise a window after the delay.
    StopTimer();
    BringWindowToFront(L"_HiberOff", true);
    SetRunFlag(false);
}

CmdProgramExecution::CmdExecuteHelp::CmdExecuteHelp() {
    SetDesc(L"Run Help");
    // Parameter 0, which Run reads by index.
    AddParam("HelpFile Location", OVELCMD_TYPE_STRING, L"");
}
void CmdProgramExecution::CmdExecuteHelp::Run() {
    const std::wstring help = HelpLocation(ovelcmd::TextParam(*this, 0));
    // One quoted argument: a quote inside would end it early.
    if (help.find(L'"') != std::wstring::npos) {
        ::OutputDebugStringW(L"Help location refused: it holds a quote");
        return;
    }
    // S-1-5-18 is the fixed identifier of the local system account. On this route the viewer is a
    // process of its own in the user's session.
    if (GetSystemAccountSid() == L"S-1-5-18") {
        wchar_t windows[256] = {};
        const UINT n = ::GetWindowsDirectoryW(windows, 256);
        // GetWindowsDirectoryW gives 0 on failure and the needed size when the buffer is too
        // small, so at 256 or more there is no usable path.
        if (n == 0 || n >= 256) return;
        const std::wstring viewer = std::wstring(windows, n) + L"\\hh.exe";
        // The quotes keep a location with spaces together as one argument.
        LaunchInUserSession(viewer, L"\"" + help + L"\"", false);
        return;
    }
    // The viewer inside this process would show the local system's desktop
    // rights to whoever uses it.
    if (RunsAsLocalSystem()) {
        ::OutputDebugStringW(L"Help not opened: no user session start and the engine runs as the local system");
        return;
    }
    // The full system path keeps the loader from searching other folders for the control. The
    // library is not freed, because the help window goes on using its code after Run returns.
    HMODULE library = ::LoadLibraryW((ovel::SystemFolder() + L"hhctrl.ocx").c_str());
    if (!library) return;
    using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
    // The cast through a plain function pointer avoids a compiler warning about unrelated function
    // types. Without the export, no help is shown.
    if (auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void (*)()>(::GetProcAddress(library, "HtmlHelpW"))))
        htmlHelp(nullptr, help.c_str(), 0, 0);
}

CmdProgramExecution::CmdExecuteExtendProgram::CmdExecuteExtendProgram() {
    SetDesc(L"RunTool.exe를 통해 프로그램 실행");
    // The order of these calls sets the indexes that Run uses: 0 for the file, 1 for its
    // arguments, 2 for the account choice.
    AddParam("Execute File name", OVELCMD_TYPE_STRING, L"");
    AddParam("Execute CommandLine", OVELCMD_TYPE_STRING, L"");
    AddParam("ISAdmin", OVELCMD_TYPE_VALUE, L"1.Admin 0.User");
}
void CmdProgramExecution::CmdExecuteExtendProgram::Run() {
    const std::wstring file = ovelcmd::TextParam(*this, 0);
    const std::wstring arguments = ovelcmd::TextParam(*this, 1);
    // A missing value counts as 0, and just 1 asks for administrator rights; 2, for example,
    // starts the program as a user.
    const int admin = ovelcmd::ParamOr(*this, 2, 0);
    // Built before the route is known, since an empty result is also the refusal of a value with a
    // semicolon, and that applies to both routes.
    const std::wstring starterArguments = RunToolArguments(file, arguments, admin == 1);
    if (starterArguments.empty()) {
        ::OutputDebugStringW(L"Program start refused: a value holds \";\"");
        return;
    }
    // A bare name would be resolved through the current folder or a search, so the program started
    // might not be the one meant.
    if (!IsFullPath(file)) {
        ::OutputDebugStringW(L"Program start refused: no full path");
        return;
    }
    // The account itself, not its name: the name is localised, and a failed
    // look-up or another name must not start the caller's program with the
    // engine's token.
    if (RunsAsLocalSystem()) {
        LaunchInUserSession(ovel::ProgramFolder() + L"runTool.exe", starterArguments, true);
        return;
    }
    // Reached when the engine does not run as the local system, so no change of session is needed.
    // Without the administrator choice the program gets medium integrity, even if the engine
    // itself is elevated.
    if (admin == 1) ShellExecuteElevated(file, arguments);
    else StartProcessMediumIntegrity(file, arguments);
}
