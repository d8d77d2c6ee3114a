/*
 * Switches the touchpad and reads its state through a helper program started in the served user's
 * session, with the BIOS interface as the second route. Switching uses both routes each time;
 * reading turns to the BIOS only when the helper gives no clear on or off. A single lock-guarded
 * record holds the helper's path, the BIOS object and a count of users. Loading the module already
 * counts one user, InitTouchpadBios adds the BIOS object separately, and ReleaseTouchpad drops
 * both once the count runs out.
 */
#include <ovelcmd/network/touch.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/process_start.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/busy_mark.h>
#include <ovel/module_path.h>
#include <ovel/never_destroyed.h>
#include <ovel/session_start.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace ovelcmd {

namespace {

// Both paths are appended straight to ProgramFolder(), which therefore has to end in a backslash.
constexpr wchar_t kPadToggle64[] = L"TouchPad\\x64\\PadToggle64.exe";
constexpr wchar_t kPadToggle32[] = L"TouchPad\\x86\\PadToggle.exe";
constexpr int kTouchpadStateFunction = 0x30;

struct TouchpadModule {
    std::mutex lock;  // guards the fields below
    const wchar_t* padToggle = nullptr;
    std::unique_ptr<TirnInterface> bios;
    bool initialised = false;
    int users = 0;
};

// Never destroyed: OVELCMD_Release frees its BIOS object (ReleaseTouchpad).
TouchpadModule& Module() {
    // Built on first use, so the initialiser of g_touchpad_at_load can already reach it while the
    // module is loading.
    static ovel::NeverDestroyed<TouchpadModule> module;
    return module.get();
}

// The lock covers only fetching the pointer. It stays valid until ReleaseTouchpad or another
// InitTouchpadBios drops the object, so neither may run during a BIOS call.
TirnInterface* ModuleBios() {
    std::lock_guard<std::mutex> hold(Module().lock);
    return Module().bios.get();
}

// PadToggle with the switch: its answer, status in `status`.
int RunPadToggle(const wchar_t* argument, int& status) {
    return StartProcessInUserSessionTp(status, ovel::ProgramFolder() + PadTogglePath(), argument, true);
}

// TirnInterface::GetTouchpadState through the module's object: the reply
// byte, or -1 when the object is missing or the call failed.
int QueryBiosTouchpadState() {
    TirnInterface* bios = ModuleBios();
    int state = 0;
    if (!bios || !bios->IsLoaded() || !bios->GetTouchpadState(&state)) return -1;
    return state;
}

// BIOS function 0x30 with the new state in byte 0; the answer is not used.
void TellBiosTouchpadState(int on) {
    TirnInterface* bios = ModuleBios();
    if (!bios || !bios->IsLoaded()) return;
    unsigned char buffer[kTirnBufferSize] = {};
    buffer[0] = static_cast<unsigned char>(on);
    (void)bios->Call(kTouchpadStateFunction, buffer);
}

// The helper's answer only selects the trace text. The BIOS is told the new state even when the
// helper did the work, so the two do not drift apart.
void SwitchTouchpad(int on) {
    int status = kTouchpadUnknown;
    const int answer = RunPadToggle(on ? L"/on" : L"/off", status);
    if (on) ovel::Trace(answer == 1 ? L"SetTouchpadStatusO : use dll" : L"SetTouchpadStatus");
    else ovel::Trace(answer == 1 ? L"SetTouchpadStatusF : use dll" : L"SetTouchpadStatusF");
    TellBiosTouchpadState(on);
}

// The comma expression exists for its side effect: InitTouchpad runs during static initialisation
// and takes one place in the users count.
[[maybe_unused]] const bool g_touchpad_at_load = (InitTouchpad(), true);

}  // namespace

// A 64-bit build can only run on 64-bit Windows. A 32-bit build asks whether it runs under WOW64,
// looking the function up at run time; a missing export or a failed call counts as 32-bit Windows.
bool RunsOn64BitWindows() noexcept {
#if defined(_WIN64)
    return true;
#else
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32");
    auto isWow64 = kernel ? reinterpret_cast<IsWow64ProcessFn>(
                                reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))
                          : nullptr;
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64;
#endif
}

// Before initialisation or after release the path is worked out afresh and not stored. Either way
// the pointer refers to a constant array, so it outlives the lock.
const wchar_t* PadTogglePath() noexcept {
    std::lock_guard<std::mutex> hold(Module().lock);
    if (Module().padToggle) return Module().padToggle;
    return RunsOn64BitWindows() ? kPadToggle64 : kPadToggle32;
}

void InitTouchpad() noexcept {
    TouchpadModule& module = Module();
    {
        std::lock_guard<std::mutex> hold(module.lock);
        // Counted before the early return, so that each call needs its own ReleaseTouchpad.
        ++module.users;
        if (module.initialised) return;
        module.padToggle = RunsOn64BitWindows() ? kPadToggle64 : kPadToggle32;
        module.initialised = true;
    }
    WriteCompletionLine(L"Touchpad");
}

void InitTouchpadBios() noexcept {
    std::unique_ptr<TirnInterface> bios;
    try {
        bios = std::make_unique<TirnInterface>();
    } catch (...) {
        ovel::Trace(L"Touchpad: no BIOS-interface object");
        return;
    }
    // Loading happens before the lock is taken, so other threads are not held up by it. The result
    // is not checked here; the users of the object ask IsLoaded.
    bios->Load();
    {
        std::lock_guard<std::mutex> hold(Module().lock);
        Module().bios = std::move(bios);
    }
    AddReleaseStep(&ReleaseTouchpad);
}

void ReleaseTouchpad() noexcept {
    TouchpadModule& module = Module();
    // Declared outside the locked block so that the BIOS object is destroyed after the lock is
    // released.
    std::unique_ptr<TirnInterface> bios;
    {
        std::lock_guard<std::mutex> hold(module.lock);
        // With two users the count drops to 1 and everything stays; with one it reaches 0 and the
        // fields are cleared. A call at 0 clears again without making the count negative.
        if (module.users > 0 && --module.users > 0) return;
        bios = std::move(module.bios);
        module.initialised = false;
        module.padToggle = nullptr;
    }
}

void EnableTouchpad() noexcept { SwitchTouchpad(1); }
void DisableTouchpad() noexcept { SwitchTouchpad(0); }

// An answer of 1 is not enough by itself, because a helper that outlasts its wait also gives 1,
// with the status still unknown. That case goes on to the BIOS, where a reply other than 0 or 1,
// including the -1 for failure, becomes unknown.
int GetTouchpadStatus() noexcept {
    int status = kTouchpadUnknown;
    const int answer = RunPadToggle(L"/get", status);
    if (answer == 1 && status == kTouchpadOn) {
        ovel::Trace(L"GetTouchpadStatusO : use dll");
        return kTouchpadOn;
    }
    if (answer == 1 && status == kTouchpadOff) {
        ovel::Trace(L"GetTouchpadStatusF : use dll");
        return kTouchpadOff;
    }
    ovel::Trace(L"GetTouchpad : use not dll");
    const int state = QueryBiosTouchpadState();
    if (state != 0 && state != 1) return kTouchpadUnknown;
    wchar_t line[32];
    std::swprintf(line, 32, L"GetTouchpadStatusSB : %d", state);
    ovel::Trace(line);
    return state;
}

// Makes the same two queries as GetTouchpadStatus, but reports which route answered instead of the
// state. It starts the helper again each time.
int GetTouchpadType() noexcept {
    int status = kTouchpadUnknown;
    const int answer = RunPadToggle(L"/get", status);
    if (answer == 1 && (status == kTouchpadOn || status == kTouchpadOff)) return kTouchpadTypePadToggle;
    ovel::Trace(L"GetTouchpadType : use not dll");
    const int state = QueryBiosTouchpadState();
    return state == 0 || state == 1 ? kTouchpadTypeBios : kTouchpadTypeNone;
}

// Returns 1 with on for exit code 1, and 1 with off for exit code 2. Any other exit code, or a
// failure on the way, returns 0 and leaves the status unknown.
int StartProcessInUserSessionTp(int& status, const std::wstring& path, const std::wstring& argument,
                                bool hide) noexcept {
    status = kTouchpadUnknown;
    try {
        const std::wstring line = ComposeStartLine(path, argument);
        if (line.empty()) return 0;
        // A shell of the served session running as its user, whoever is at
        // the console.
        const ServedSession served = Served();
        const DWORD session = served.id;
        ovel::UniqueHandle token;
        // This first text is the explanation traced when the loop below finds no candidate to try.
        std::wstring why = served.user.empty() ? L"no user at the served session" : L"no explorer.exe there";
        if (!served.user.empty())
            for (DWORD pid : ovel::FindSessionProcesses(L"explorer.exe", session)) {
                token = ovel::CandidateProcessToken(pid, L"explorer.exe", session, served.user, why);
                if (token) break;
            }
        if (!token) {
            ovel::Trace((L"StartProcessInUserSessionTp: " + why).c_str());
            return 0;
        }
        LUID tcb = {};
        if (!::LookupPrivilegeValueW(nullptr, SE_TCB_NAME, &tcb)) return 0;
        ovel::UniqueHandle user;
        // The copy is a primary token, the kind needed to start a process, and changing it leaves
        // the shell's own token as it was.
        if (!::DuplicateTokenEx(token.get(), MAXIMUM_ALLOWED, nullptr, SecurityIdentification, TokenPrimary,
                                user.put()))
            return 0;
        DWORD id = session;
        ::SetTokenInformation(user.get(), TokenSessionId, &id, sizeof id);
        // A shell token never holds the privilege: only a failing
        // AdjustTokenPrivileges stops the start.
        if (!EnablePrivilegeIfPossible(user.get(), SE_TCB_NAME)) return 0;

        DWORD error = 0;
        ovel::UniqueHandle process =
            ovel::StartInSession(user.get(), {line, ovel::FolderOfPath(path), hide}, error);
        if (!process) return 0;
        // The helper is not ended when the wait runs out; the caller gets 1 with an unknown
        // status.
        if (ovel::WaitAsWorkStep(process.get(), kPadToggleWaitMs) != WAIT_OBJECT_0) return 1;
        DWORD code = 0;
        if (!::GetExitCodeProcess(process.get(), &code)) return 0;
        if (code == 1) {
            status = kTouchpadOn;
            return 1;
        }
        if (code == 2) {
            status = kTouchpadOff;
            return 1;
        }
        return 0;
    } catch (...) {
        ovel::Trace(L"StartProcessInUserSessionTp: out of memory");
        return 0;
    }
}

}  // namespace ovelcmd
