// RunTool: starts one program through the shell, elevated on "/Admin", in
// the program's own folder, and ends at once.
#include "run_tool_switches.h"

#include <ovel/com_ptr.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

namespace {

void RunProgram(const std::wstring& path, const std::wstring& arguments, bool elevated) {
    std::wstring folder = runtool::FolderOf(path);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOASYNC makes the call finish its work before it returns, which matters because
    // this process ends right afterwards. SEE_MASK_NOCLOSEPROCESS hands back a process handle that
    // has to be closed here.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = elevated ? L"runas" : L"open";
    info.lpFile = path.c_str();
    info.lpParameters = arguments.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOW;
    // A refused elevation prompt also comes back as a failure; the exit code stays 0.
    if (!::ShellExecuteExW(&info)) return;
    ovel::UniqueHandle process(info.hProcess);  // not waited for
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // ShellExecuteExW may hand the work to shell extensions that need COM, so the scope lasts
    // until wWinMain ends.
    const ovel::ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    runtool::RunToolSwitches switches(command_line ? command_line : L"");
    std::wstring path = switches.GetSwitchValue(L"/FileName:");
    if (!path.empty()) RunProgram(path, switches.GetSwitchValue(L"/CommandLine:"), switches.HasAdminSwitch());

    return 0;
}
