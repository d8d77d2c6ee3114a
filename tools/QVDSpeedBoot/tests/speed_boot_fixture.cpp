/*
 * Implements the helpers that let the tests watch programs being started and give the Windows
 * image a chosen set-up state. A copy of the recorder under a test's own file name stands for a
 * parked program; its starts are read back through Calls, or through WaitForCalls when the process
 * may still be on its way. ImageState changes a machine-wide registry value, so it has to live for
 * as long as the state is needed and puts the old one back when it goes.
 */
#include "speed_boot_fixture.h"

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>

namespace sbtest {

namespace {

constexpr wchar_t kSetupStateKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State";

bool SetupStateKeyExists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSetupStateKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

}  // namespace

RegPlace UserRun64() { return {HKEY_CURRENT_USER, startuptest::kRunKey, KEY_WOW64_64KEY}; }

std::wstring RecordingProgram(const startuptest::StartupMachine& machine, const std::wstring& fileName) {
    const std::wstring path = machine.Programs() + fileName;
    ::CopyFileW((testsupport::SuiteDir() + L"..\\platform-bin\\recorder.exe").c_str(), path.c_str(), FALSE);
    return path;
}

std::vector<std::wstring> Calls() { return simnb::GetLines(L"Recorder", L"Calls"); }

std::vector<std::wstring> WaitForCalls(std::size_t count, DWORD ms) {
    // The unsigned subtraction stays right when the tick count wraps. On a timeout the calls
    // recorded so far are returned, so the caller's comparison fails and shows them.
    for (const DWORD start = ::GetTickCount(); Calls().size() < count && ::GetTickCount() - start < ms;) ::Sleep(20);
    return Calls();
}

std::wstring ParkingFolder() {
    wchar_t folder[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramData%\\Korvane\\OvelSpeedUpManager\\", folder, MAX_PATH);
    return folder;
}

// Both members are read before the body writes the value; afterwards the earlier state could no
// longer be told.
ImageState::ImageState(const wchar_t* state)
    : existed_(SetupStateKeyExists()),
      saved_(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kSetupStateKey, L"ImageState")) {
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kSetupStateKey, L"ImageState", state);
}

// A key left behind without the value reads as audit mode to the engine.
ImageState::~ImageState() {
    if (saved_) testsupport::RegSetString(HKEY_LOCAL_MACHINE, kSetupStateKey, L"ImageState", *saved_);
    else if (existed_) testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSetupStateKey, L"ImageState");
    else testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSetupStateKey);
}

}  // namespace sbtest
