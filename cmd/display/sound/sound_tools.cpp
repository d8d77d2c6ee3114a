/*
 * Starts the sound helper programs and reads and writes the machine-wide registry numbers that go
 * with them. Programs are started either directly or through the shell, and both ways share one
 * wait with a limit that can be changed at run time. A tool that outlasts the limit keeps running
 * and the caller goes on. The registry functions use the 32-bit view for reading and writing
 * alike, so both see the same values on 64-bit Windows.
 */
#include <ovelcmd/display/sound_tools.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovel/busy_mark.h>
#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <shellapi.h>

#include <atomic>
#include <vector>

namespace ovelcmd::display {
namespace {

// 0 means that no limit was set, and SoundToolWaitLimit then gives kSoundToolWaitMs; a wait of
// zero can't be asked for.
std::atomic<DWORD> g_waitLimit{0};

void Wait(HANDLE process, const std::wstring& file) {
    if (ovel::WaitAsWorkStep(process, SoundToolWaitLimit()) != WAIT_OBJECT_0)
        ::OutputDebugStringW((file + L" still runs after the wait limit; left running").c_str());
}

}  // namespace

void SetSoundToolWaitLimit(DWORD ms) noexcept { g_waitLimit = ms; }
DWORD SoundToolWaitLimit() noexcept {
    // One load into a local, so the test and the returned value agree even if another thread sets
    // the limit in between.
    const DWORD ms = g_waitLimit;
    return ms == 0 ? kSoundToolWaitMs : ms;
}

bool Is64BitWindows() noexcept { return !IsNot64BitWindows(); }

// True means the program was started, even if it still runs when the wait ends; its exit code is
// not looked at. The quotes keep a path with spaces together as the first argument.
bool RunSoundToolAndWait(const std::wstring& file, const std::wstring& arguments, bool hidden) {
    const std::wstring path = SuiteProgramPath(file);
    std::wstring line = L"\"" + path + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    // CreateProcessW may write into its command line, so it gets a writable copy with its own
    // closing null.
    std::vector<wchar_t> command(line.begin(), line.end());
    command.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    if (hidden) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ::OutputDebugStringW(L"Create Process Fail");
        return false;
    }
    ovel::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    Wait(process.get(), file);
    return true;
}

bool ShellOpenSoundTool(const std::wstring& file, const std::wstring& parameters, bool wait) {
    const std::wstring path = SuiteProgramPath(file);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Without SEE_MASK_NOCLOSEPROCESS the shell returns no process handle, and there would be
    // nothing to wait for. The handle can be null even with it, hence the test below.
    info.fMask = SEE_MASK_FLAG_NO_UI | (wait ? SEE_MASK_NOCLOSEPROCESS : 0);
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) return false;
    if (info.hProcess) {
        ovel::UniqueHandle process(info.hProcess);
        if (wait) Wait(process.get(), file);
    }
    return true;
}

// On failure the caller's value is left as it was.
bool ReadMachineDword32(const wchar_t* key, const wchar_t* name, DWORD& value) {
    const auto read = ovel::ReadRegistryDword(HKEY_LOCAL_MACHINE, key, name, ovel::k32BitView);
    if (!read) return false;
    value = *read;
    return true;
}

bool WriteMachineDword32(const wchar_t* key, const wchar_t* name, DWORD value) {
    ovel::UniqueRegKey opened;
    // Creates the key if it is not there yet, so a first write needs no preparation.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                          opened.put(), nullptr) != ERROR_SUCCESS)
        return false;
    return ::RegSetValueExW(opened.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

}  // namespace ovelcmd::display
