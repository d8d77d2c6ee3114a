#include <ovelcmd/system/shiftora_mode.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/program_launch.h>

#include <atomic>
#include <cwchar>
#include <mutex>

namespace ovelcmd {

namespace {

std::mutex g_probe_lock;
bool g_filled = false;
int g_installed = 0;

}  // namespace

int ReadShiftoraCurrentMode() noexcept {
    return _wtoi(
        ReadUserRegistryValue(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\Shiftora", L"CurrentMode", kUserValueNumber)
            .c_str());
}

int InitShiftora() noexcept {
    std::lock_guard<std::mutex> hold(g_probe_lock);
    if (!g_filled) {
        try {
            g_installed = IsShiftoraInstalled() != 0 ? 1 : 0;
        } catch (...) {
            g_installed = 0;
        }
        g_filled = true;
    }
    return g_installed;
}

void ResetShiftoraCache() noexcept {
    std::lock_guard<std::mutex> hold(g_probe_lock);
    g_filled = false;
    g_installed = 0;
}

}  // namespace ovelcmd

CmdShiftora::HasShiftoraStatus::HasShiftoraStatus() {
    SetDesc(L"Get Shiftora installation Status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Exist , 0. Not Exist");
}
void CmdShiftora::HasShiftoraStatus::Run() { SetResult(0, ovelcmd::InitShiftora()); }
