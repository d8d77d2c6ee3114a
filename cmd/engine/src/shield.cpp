/*
 * Keeps a process-wide UAC flag, reads or sets the shield mark on a command's prototype, and
 * passes the program permission level on to the user context. The flag and the marks are
 * independent: changing one does not touch the other. An answer of -1 means that no prototype has
 * the name or that the prototype threw.
 */
#include <ovelcmd/engine/shield.h>

#include <ovelcmd/engine/category_tree.h>
#include <ovelcmd/engine/user_context.h>

#include <ovelbase/Command.h>

#include <ovel/trace.h>

#include <atomic>

namespace ovelcmd {

namespace {
std::atomic<bool> g_uac_flag{true};
}  // namespace

bool UacFlag() noexcept { return g_uac_flag; }
void SetUacFlag(bool on) noexcept { g_uac_flag = on; }

// A shield other than 0 or 1 changes nothing and just reads back the present mark.
int EnableShieldByName(const std::wstring& name, int shield) noexcept {
    auto prototype = FindPrototype(name);
    if (!prototype) return -1;
    try {
        if (shield == 1) prototype->EnableShield(true);
        if (shield == 0) prototype->EnableShield(false);
        return prototype->IsShield() ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"EnableShieldByName: the shield was not set (exception)\n");
        return -1;
    }
}

int IsShieldEnabledByName(const std::wstring& name) noexcept {
    auto prototype = FindPrototype(name);
    if (!prototype) return -1;
    try {
        return prototype->IsShield() ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"IsShieldEnabledByName: the shield was not read (exception)\n");
        return -1;
    }
}

// Kept in the user context with the rest of the logged-on user's record.
int ProgramPermissionLevel() noexcept { return TheUserContext().GetProgramPermissionLevel(); }

void DeclareProgramPermissionLevel(int level) noexcept { TheUserContext().SetProgramPermissionLevel(level); }

}  // namespace ovelcmd
