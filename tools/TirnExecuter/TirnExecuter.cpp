// TirnExecuter: starts the BIOS-interface driver installer of a sub-folder
// of this program's folder elevated and waits until it has finished. The
// command line names the sub-folder (empty: this program's folder). No
// command interpreter is involved: the installer is started by its full
// path, and a name that is not one plain folder name starts nothing.
#include <ovel/module_path.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace {

constexpr wchar_t kInstaller[] = L"TiRnDriverInstaller.exe";

std::wstring WithoutLeadingBlanks(const wchar_t* text) {
    const wchar_t* p = text ? text : L"";
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

// One folder name below this program's folder, or nothing. Refused: a
// drive, a root or any separator (a name of its own only), names made of
// dots ("." and ".." leave the folder), characters Windows refuses in names
// and those a command processor would interpret. Trailing blanks are part
// of the name.
bool IsPlainSubfolderName(const std::wstring& name) {
    if (name.empty()) return true;
    if (name.find_first_not_of(L'.') == std::wstring::npos) return false;
    for (wchar_t c : name) {
        if (c < 0x20) return false;
        if (std::wstring_view(L"\\/:*?\"<>|%&()@^").find(c) != std::wstring_view::npos) return false;
    }
    return true;
}

class CurrentFolderRestorer {
public:
    CurrentFolderRestorer() { ::GetCurrentDirectoryW(MAX_PATH, folder_); }
    ~CurrentFolderRestorer() {
        if (folder_[0]) ::SetCurrentDirectoryW(folder_);
    }
    CurrentFolderRestorer(const CurrentFolderRestorer&) = delete;
    CurrentFolderRestorer& operator=(const CurrentFolderRestorer&) = delete;

private:
    wchar_t folder_[MAX_PATH] = {};
};

// Starts the installer elevated in its folder and waits for it; nothing
// when it cannot be started or elevation is refused.
void RunInstallerAndWait(const std::wstring& folder) {
    const std::wstring installer = folder + L"\\" + kInstaller;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // No message box of the shell when the installer is missing.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = installer.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOW;
    if (!::ShellExecuteExW(&info) || !info.hProcess) return;
    const ovel::UniqueHandle installing(info.hProcess);
    ::WaitForSingleObject(installing.get(), INFINITE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t* command_line, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    const std::wstring name = WithoutLeadingBlanks(command_line);
    if (!IsPlainSubfolderName(name)) return 0;

    CurrentFolderRestorer restore;
    std::wstring folder = ovel::ProgramFolder();  // with its trailing backslash
    if (folder.empty()) return 0;
    folder = name.empty() ? folder.substr(0, folder.size() - 1) : folder + name;
    if (!::SetCurrentDirectoryW(folder.c_str())) return 0;
    RunInstallerAndWait(folder);
    return 0;
}
