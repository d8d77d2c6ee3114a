/*
 * Calls BIOS functions through a TIRN library chosen by the Windows version. Load must succeed
 * first; the feature methods then put their request bytes into a buffer and pass it to Call, which
 * holds a named semaphore around the library call so that processes using the same name take
 * turns. The answer comes back in the same buffer, over the request. One engine-wide object is
 * built at module load and unloaded by a release step, while the fast BIOS state and the backlight
 * level count live outside it as shared atomics.
 */
#include <ovelcmd/engine/tirn_interface.h>

#include <ovel/busy_mark.h>
#include <ovel/library_loader.h>
#include <ovel/never_destroyed.h>
#include <ovel/module_path.h>
#include <ovel/security_ids.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/tirn/probe.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/model_table.h>

#include <sddl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace ovelcmd {

namespace {

// The methods that test byte 0 for this value treat it as a failure even when the call itself
// returned success.
constexpr unsigned char kRefused = 0xFF;
constexpr int kModelTextChars = 15;

// Looks at the low byte only, so 0x0100 passes and 0x0101 does not. Methods that compare the whole
// result with 0 are stricter.
bool ResultOk(int result) noexcept { return (result & 0xFF) == 0; }

template <typename Fn>
Fn Entry(HMODULE module, const char* name) noexcept {
    // The step through void* avoids a compiler warning about casting between unlike function
    // types. The result is null when the module does not export the name, so it must be tested
    // before use.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Windows' own version numbers (GetVersionExW without a manifest).
bool WindowsVersion(DWORD& major, DWORD& minor) noexcept {
    OSVERSIONINFOW info = {};
    // GetVersionExW fails unless the size is filled in first.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // On failure major and minor keep the caller's values; Load passes zeros, which select
    // TIRN2.dll.
    if (!::GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
    return true;
}

}  // namespace

// Windows 8 is 6.2 and takes WTIRN.dll, Windows 7 is 6.1 and takes TIRN3.dll, and 6.0 falls
// through to TIRN2.dll. A program whose manifest does not name a later Windows is told 6.2 there
// too. The flag makes Load check GetBiosMode as well.
TirnLibraryChoice TirnLibraryFor(DWORD major, DWORD minor) noexcept {
    if (major >= 6 && minor == 2) return {L"WTIRN.dll", true};
    if (major >= 6 && minor == 1) return {L"TIRN3.dll", false};
    return {L"TIRN2.dll", false};
}

// ---- TirnSemaphoreHold -----------------------------------------------------------

namespace {
std::atomic<DWORD> g_semaphore_wait_ms{kTirnSemaphoreWaitMs};

// True only when the turn was really taken; a timeout and a failed wait both give false. A
// semaphore has no owner, so one whose holder died is not handed on as an abandoned mutex would
// be, and the limit keeps callers from waiting forever.
bool WaitForSemaphore(HANDLE semaphore) noexcept {
    if (!semaphore) return false;
    const DWORD limit = g_semaphore_wait_ms.load();
    if (::WaitForSingleObject(semaphore, limit) == WAIT_OBJECT_0) return true;
    wchar_t line[96];
    std::swprintf(line, 96, L"Tirn_Sema not free after %lu ms: BIOS call not made\n", limit);
    ovel::Trace(line);
    return false;
}
}  // namespace

// Zero restores the default instead of meaning no wait. A wait already begun keeps its old limit.
void SetTirnSemaphoreWait(DWORD ms) noexcept { g_semaphore_wait_ms = ms ? ms : kTirnSemaphoreWaitMs; }

// Returns a handle the caller must close, or null; the reason for a null is dropped here.
HANDLE OpenOrCreateTirnSemaphore() noexcept {
    bool foreign = false;
    return OpenOrCreateTirnSemaphore(kTirnSemaphoreName, foreign);
}

namespace {

// Owned by this process's account, the local system or the administrators.
bool MadeByTrustedAccount(HANDLE semaphore) noexcept {
    const ovel::SidBytes owner = ovel::ObjectOwner(semaphore);
    // An owner that cannot be read counts as a stranger's.
    if (owner.empty()) return false;
    PSID sid = const_cast<BYTE*>(owner.data());
    if (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
    ovel::UniqueHandle token;
    return ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()) && ovel::TokenUserIs(token.get(), owner);
}

}  // namespace

// The caller owns the returned handle. A null with foreign set means that the name is taken by
// another account's semaphore, which SemaphoreForCall may try again later; a null without it is
// some other failure.
HANDLE OpenOrCreateTirnSemaphore(const wchar_t* name, bool& foreign) noexcept {
    foreign = false;
    ovel::UniqueHandle token;
    const ovel::SidBytes self =
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()) ? ovel::TokenUserSid(token.get())
                                                                            : ovel::SidBytes();
    ovel::UniqueLocal<LPWSTR> selfText;
    // The access list names this account, so without its SID no semaphore is made at all.
    if (self.empty() || !::ConvertSidToStringSidW(const_cast<BYTE*>(self.data()), selfText.put())) {
        ovel::Trace(L"Tirn_Sema: this process's account not known\n");
        return nullptr;
    }
    // Local system and the account that made it may wait for it and release
    // it; nobody else may open it (a user who held it would stall every BIOS
    // call of the server), and nobody but its owner may change its access
    // list. No program of a user shares it: the main program keeps the
    // command client, and the tools take a semaphore of their own.
    wchar_t accessList[320];
    // O: sets the owner and D:P a list that inherits nothing. The mask 0x00100002 is SYNCHRONIZE
    // (0x00100000), needed to wait, plus SEMAPHORE_MODIFY_STATE (0x2), needed to release. The
    // account's SID goes in twice, as owner and as the second grantee.
    std::swprintf(accessList, 320, L"O:%lsD:P(A;;0x00100002;;;SY)(A;;0x00100002;;;%ls)", selfText.get(),
                  selfText.get());
    selfText.reset();
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(accessList, SDDL_REVISION_1, descriptor.put(),
                                                                nullptr)) {
        ovel::Trace(L"Tirn_Sema: access list not built\n");
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    // Opens an existing one instead; its owner is read to tell who made it.
    ovel::UniqueHandle semaphore(::CreateSemaphoreExW(&attributes, 1, 1, name, 0, kTirnSemaphoreAccess | READ_CONTROL));
    // Taken at once, since later calls may overwrite it. On success ERROR_ALREADY_EXISTS is the
    // only sign that the semaphore was not made here.
    const DWORD error = ::GetLastError();
    descriptor.reset();
    if (semaphore && error == ERROR_ALREADY_EXISTS && !MadeByTrustedAccount(semaphore.get())) {
        semaphore.reset();
        foreign = true;
    } else if (!semaphore && error == ERROR_ACCESS_DENIED) {
        foreign = true;  // one whose list does not let even its reader read it
    }
    if (foreign) {
        ovel::Trace(L"Tirn_Sema exists and was made by another account: not used, no BIOS call made\n");
    } else if (!semaphore) {
        wchar_t line[64];
        std::swprintf(line, 64, L"Tirn_Sema not opened err:%lu\n", error);
        ovel::Trace(line);
    }
    return semaphore.release();
}

// Members are initialised in the order the class declares them, whatever this list says. The wait
// needs semaphore_ set before it, and SemaphoreForCall may change the foreign flag, so the
// declarations must not be reordered carelessly.
TirnSemaphoreHold::TirnSemaphoreHold(TirnInterface& bios) noexcept
    : semaphore_(bios.SemaphoreForCall()), refused_(bios.SemaphoreRefused()), held_(WaitForSemaphore(semaphore_)) {}

TirnSemaphoreHold::~TirnSemaphoreHold() {
    // After a wait that timed out another caller still has the turn; a release here would raise
    // the count to 1 and let a second one in beside it.
    if (held_) ::ReleaseSemaphore(semaphore_, 1, nullptr);
}

// ---- TirnInterface ---------------------------------------------------------------

TirnInterface::TirnInterface() noexcept : TirnInterface(kTirnSemaphoreName) {}

// The constructor opens the semaphore but loads no library; that waits for Load.
TirnInterface::TirnInterface(const wchar_t* semaphoreName) noexcept
    : semaphoreName_(semaphoreName), semaphore_(OpenOrCreateTirnSemaphore(semaphoreName_, semaphoreForeign_)) {}

// Only a foreign semaphore is tried again, because its maker may have ended and freed the name
// since. After any other failure the handle stays null and no call is made.
HANDLE TirnInterface::SemaphoreForCall() noexcept {
    if (!semaphore_ && semaphoreForeign_)
        semaphore_.reset(OpenOrCreateTirnSemaphore(semaphoreName_, semaphoreForeign_));
    return semaphore_.get();
}

TirnInterface::~TirnInterface() = default;

// Returns 1 when the library is ready and 0 when not. loaded_ is raised first and lowered again by
// whichever step fails, so a failed Load can be repeated, while a successful one returns at once
// the next time.
int TirnInterface::Load() noexcept {
    if (loaded_ == 1) return 1;
    loaded_ = 1;
    DWORD major = 0, minor = 0;
    WindowsVersion(major, minor);
    const TirnLibraryChoice choice = TirnLibraryFor(major, minor);
    // A module kept from an earlier failed attempt is not loaded twice.
    if (!module_) module_.reset(ovel::LoadSuiteLibrary(choice.file));
    if (!module_) {
        wchar_t line[64];
        std::swprintf(line, 64, L"Can not load TIRN Dll err:%lu", ::GetLastError());
        ovel::Trace(line);
        loaded_ = 0;
        return loaded_;
    }
    initBiosInterface_ = Entry<InitBIOSInterfaceFn>(module_.get(), "InitBIOSInterface");
    callBiosInterface_ = Entry<CallBIOSInterfaceFn>(module_.get(), "CallBIOSInterface");
    if (!initBiosInterface_ || !callBiosInterface_) {
        loaded_ = 0;
        return loaded_;
    }
    // Only the low byte counts: 0 goes on, and the other codes differ just in the text they trace.
    switch (initBiosInterface_() & 0xFF) {
        case 0: break;
        case 1: ovel::Trace(L"EZBOX_NOTSUPPORT"); loaded_ = 0; break;
        case 2: ovel::Trace(L"MEMIO LOAD ERROR"); loaded_ = 0; break;
        case 4: ovel::Trace(L"DRIVER_NOT_INSTALLED"); loaded_ = 0; break;
        default: ovel::Trace(L"TIRN NOT SUPPORT"); loaded_ = 0; break;
    }
    if (loaded_ == 1 && choice.windows8) {
        getBiosMode_ = Entry<GetBiosModeFn>(module_.get(), "GetBiosMode");
        // Starts at 1, so a GetBiosMode that leaves it alone passes. A missing export or a written
        // 0 refuses the library.
        int mode = 1;
        if (getBiosMode_) getBiosMode_(&mode);
        if (!getBiosMode_ || mode == 0) {
            ovel::Trace(L"WTIRN GetBiosMode false.");
            loaded_ = 0;
        }
    }
    return loaded_;
}

// The entry points lead into the module, so they are cleared before it is let go. The semaphore is
// kept, and Load may be called again.
void TirnInterface::Unload() noexcept {
    loaded_ = 0;
    initBiosInterface_ = nullptr;
    callBiosInterface_ = nullptr;
    getBiosMode_ = nullptr;
    module_.reset();
}

// The feature methods reach the library through here. When nothing is loaded, the buffer is null
// or the turn is not obtained, the buffer is left as it was, so a caller that ignores the result
// reads back its own request bytes.
int TirnInterface::Call(int function, unsigned char* buffer) noexcept {
    if (!IsLoaded() || !buffer) return kTirnNotLoaded;
    // Held until this function returns, so a turn covers one call and other processes may come in
    // between the calls of a longer sequence. Code that already holds the semaphore must not come
    // here: with a count of 1 it would wait for itself until the limit.
    TirnSemaphoreHold hold(*this);
    if (!hold.Acquired()) return kTirnNotLoaded;
    return callBiosInterface_(function, buffer);
}

// Judges by the buffer alone, whereas ProbeInline looks at the call's result first.
int TirnInterface::IsFunctionSupported(int function) noexcept {
    if (!IsLoaded()) return 0;
    unsigned char buffer[kTirnBufferSize] = {};
    tirn::WriteProbeRequest(buffer);
    Call(function, buffer);
    return tirn::IsProbeAnswer(buffer) ? 1 : 0;
}

// Returns 0 for the expected answer, -1 for a call that succeeded with another answer, and
// otherwise the call's own nonzero result.
int TirnInterface::ProbeInline(int function) noexcept {
    unsigned char buffer[kTirnBufferSize] = {};
    tirn::WriteProbeRequest(buffer);
    const int result = Call(function, buffer);
    if (result != 0) return result;
    return tirn::IsProbeAnswer(buffer) ? 0 : -1;
}

int TirnInterface::ReadPowerMeter(unsigned short values[5]) noexcept {
    if (!IsLoaded() || !values || !IsFunctionSupported(0x77)) return 0;
    unsigned char b[kTirnBufferSize] = {0x80};
    if (!ResultOk(Call(0x77, b))) return 0;
    // Five values, low byte first: the bytes 0x34 0x12 give 0x34 + 256 * 0x12 = 0x1234. values is
    // written only after a successful call.
    for (int i = 0; i < 5; ++i) values[i] = static_cast<unsigned short>(b[2 * i] + 256 * b[2 * i + 1]);
    return 1;
}

// values is both input and output. values[4] is not read, but all five are overwritten with the
// answer on success. Each value sent is cut to its low byte, so 300 goes out as 44.
int TirnInterface::SetRadioState(int values[5]) noexcept {
    if (!IsLoaded() || !values) return 0;
    unsigned char b[kTirnBufferSize] = {};
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(values[i] & 0xFF);
    b[4] = static_cast<unsigned char>(values[3] & 0xFF);  // the fourth value again
    if (!ResultOk(Call(0x6A, b))) return 0;
    for (int i = 0; i < 5; ++i) values[i] = b[i];
    return 1;
}

// Sends three bytes and overwrites them with the answer on success. On failure the caller's bytes
// still hold the request.
int TirnInterface::CallFunction75(unsigned char bytes[3]) noexcept {
    if (!module_ || !IsLoaded() || !bytes) return 0;
    unsigned char b[kTirnBufferSize] = {bytes[0], bytes[1], bytes[2]};
    if (Call(0x75, b) != 0 || b[0] == kRefused) return 0;
    std::memcpy(bytes, b, 3);
    return 1;
}

namespace {
std::atomic<TirnSleep> g_tirn_sleep{nullptr};
void TirnWait(DWORD ms) {
    // Loaded once into a local, so that a change by another thread cannot turn it null between the
    // test and the call.
    if (TirnSleep sleep = g_tirn_sleep.load()) sleep(ms);
    else ::Sleep(ms);
}
}  // namespace

void SetTirnSleep(TirnSleep sleep) noexcept { g_tirn_sleep = sleep; }

bool TirnInterface::IsWirelessPowerOn() noexcept {
    unsigned char bytes[3] = {0x84, 0, 0};
    CallFunction75(bytes);
    return bytes[0] != 0;
}

// A 1 does not mean that the power changed: it is also returned when the state query fails, when
// the state byte is 2 and when the power is already as asked. The results of the single steps are
// not checked.
int TirnInterface::SwitchWirelessPower(bool on) noexcept {
    if (!IsLoaded()) return 0;
    auto step = [this](unsigned char sub) {
        unsigned char bytes[3] = {sub, 0, 0};
        CallFunction75(bytes);
    };
    unsigned char state[3] = {0x80, 0, 0};
    if (!CallFunction75(state) || state[0] == 2) return 1;
    if (on && state[0] == 0) {
        // Called for the request it sends; its answer is not used. The waits on this path add up
        // to 50 + 300 + 500 + 500 = 1350 ms, on top of the rescan, and block the calling thread.
        IsWirelessPowerOn();
        TirnWait(50);
        step(0x81);
        TirnWait(300);
        step(0x85);
        TirnWait(500);
        RunDevConRescan();
        TirnWait(500);
        step(0x83);
    } else if (!on && state[0] != 0) {
        step(0x82);
        TirnWait(50);
        IsWirelessPowerOn();
        TirnWait(500);
        RunDevConRescan();
    }
    return 1;
}

int TirnInterface::QueryModelNumber() noexcept {
    // Cleared first, so that a failed query leaves 0 and not the number of an earlier one.
    modelNumber_ = 0;
    if (!IsLoaded()) return kTirnNotLoaded;
    unsigned char b[kTirnBufferSize] = {};
    const int result = Call(0x04, b);
    b[kModelTextChars] = 0;  // at most 15 characters, whatever came back
    const std::string text(reinterpret_cast<const char*>(b));
    try {
        ovel::Trace(ovel::Widen(text, CP_ACP).c_str());
        // If memory runs out here the model number stays 0, but the result of the BIOS call is
        // still returned.
        modelNumber_ = LookUpModelNumber(text, true);
    } catch (const std::bad_alloc&) {
    }
    return result;
}

int TirnInterface::GetKeyboardBacklightInfo() noexcept {
    if (!IsLoaded() || ProbeInline(0x78) != 0) return 0;
    unsigned char b[kTirnBufferSize] = {0x81};
    if (Call(0x78, b) != 0) return 0;
    // A count byte of 0 is taken as eight levels. When the function fails, the shared count keeps
    // its earlier value.
    KeyboardBacklightLevelCount() = b[1] != 0 ? b[1] : 8;
    return 1;
}

int TirnInterface::GetKeyboardBacklightLevel(int* level) noexcept {
    if (!IsLoaded() || !level) return 0;
    unsigned char b[kTirnBufferSize] = {0x80};
    if (Call(0x78, b) != 0 || b[0] == kRefused) return 0;
    *level = b[0];
    return 1;
}

// The answer goes into the shared FastBiosState; the return value only says whether the BIOS was
// asked with success.
int TirnInterface::GetFastBiosMode() noexcept {
    if (!IsLoaded()) return 0;
    // Set to 2 before asking, so the failures below leave neither on nor off. A successful call
    // whose byte 0 is neither 0 nor 1 leaves 2 as well and still returns 1. With no library loaded
    // the earlier state stays.
    FastBiosState() = 2;
    const int probe = ProbeInline(0x81);
    if (probe > 0) {
        ovel::Trace(L"[QVD] FastBIOS NOT2 SUPPORT");
        return 0;
    }
    if (probe < 0) {
        ovel::Trace(L"[QVD] FastBIOS probe answer is not the expected one");
        return 0;
    }
    unsigned char b[kTirnBufferSize] = {0x80};
    if (Call(0x81, b) != 0) {
        ovel::Trace(L"[QVD] Get Fast BIOS NOT1 SUPPORT");
        return 0;
    }
    if (b[0] == 1) FastBiosState() = 1;
    if (b[0] == 0) FastBiosState() = 0;
    return 1;
}

// Byte 1 carries the wish, 0x81 for on and 0x80 for off. True means that the BIOS answered 0 or 1;
// the answer is not compared with enable. FastBiosState is not updated here, so GetFastBiosMode
// has to run again to refresh it.
bool TirnInterface::SetFastBiosMode(bool enable) noexcept {
    if (!IsLoaded()) return false;
    const int probe = ProbeInline(0x81);
    if (probe > 0) {
        ovel::Trace(L"[QVD] Set FastStart BIOS NOT2 SUPPORT");
        return false;
    }
    if (probe < 0) {
        ovel::Trace(L"[QVD] Set FastStart BIOS probe answer is not the expected one");
        return false;
    }
    unsigned char b[kTirnBufferSize] = {0x81, static_cast<unsigned char>(enable ? 0x81 : 0x80)};
    if (Call(0x81, b) != 0) {
        ovel::Trace(L"[QVD] Set FastStart BIOS NOT1 SUPPORT");
        return false;
    }
    if (b[0] == 1) {
        ovel::Trace(L"[QVD] Set FAST BIOS ENABLE");
        return true;
    }
    if (b[0] == 0) {
        ovel::Trace(L"[QVD] Set FAST BIOS DISABLE");
        return true;
    }
    ovel::Trace(L"[QVD] Set FAST BIOS FAIL");
    return false;
}

bool TirnInterface::GetFfsrState() noexcept {
    if (!IsLoaded() || !IsFunctionSupported(0x7F)) return false;
    unsigned char b[kTirnBufferSize] = {0x80};
    Call(0x7F, b);
    // If the call was not made, byte 0 is still the 0x80 sent, which is not 1 and so gives false.
    return b[0] == 1;
}

// Three answers: 0, 1, or 2 for not known. The request byte 0x81 is neither 0 nor 1, so a call
// that was not made also ends as 2, without a look at the result.
int TirnInterface::QueryFfsrState() noexcept {
    if (!IsLoaded()) return 2;
    unsigned char b[kTirnBufferSize] = {0x81};
    Call(0x7F, b);
    return b[0] == 0 ? 0 : b[0] == 1 ? 1 : 2;
}

int TirnInterface::CallFunction7F() noexcept {
    if (!IsLoaded() || !IsFunctionSupported(0x7F)) return 0;
    unsigned char b[kTirnBufferSize] = {0x81};
    Call(0x7F, b);
    return b[0] == 1 ? 1 : 0;
}

int TirnInterface::CallFunction7FFfsr() noexcept {
    if (!IsLoaded() || !IsFunctionSupported(0x7F)) return 0;
    unsigned char b[kTirnBufferSize] = {0x82};
    Call(0x7F, b);
    // Both 0 and 1 count as an answer; the 0x82 sent, if still there, does not.
    return b[0] == 0 || b[0] == 1 ? 1 : 0;
}

int TirnInterface::GetFastOnState() noexcept {
    if (!IsLoaded() || !IsFunctionSupported(0x82)) return 0;
    unsigned char b[kTirnBufferSize] = {0x80};
    Call(0x82, b);
    // Needs both functions to answer 1, and the second is asked only when the first did.
    return b[0] == 1 && CallFunction7F() == 1 ? 1 : 0;
}

int TirnInterface::SetFastOnState(unsigned char value) noexcept {
    if (!IsLoaded() || !IsFunctionSupported(0x82)) return 0;
    unsigned char b[kTirnBufferSize] = {0x81, value};
    return Call(0x82, b) == 0 ? 1 : 0;
}

int TirnInterface::SetSilentMode(bool enable, int option) noexcept {
    if (!IsLoaded()) return 0;
    IsFunctionSupported(0x32);
    unsigned char b[kTirnBufferSize] = {static_cast<unsigned char>(enable ? 1 : 0)};
    // Option 0 sends 0x81, option 1 sends 0x80 and any other sends 0. When switching off, the byte
    // stays 0.
    if (enable) b[2] = option == 0 ? 0x81 : option == 1 ? 0x80 : 0;
    if (ResultOk(Call(0x32, b))) return 1;
    // Once more without the option, on the bytes the first call left.
    b[2] = 0;
    return ResultOk(Call(0x32, b)) ? 1 : 0;
}

int TirnInterface::SetRadioOnFlag(bool on) noexcept {
    if (!IsLoaded() || !IsFunctionSupported(0x7A)) return 0;
    unsigned char b[kTirnBufferSize] = {0x82, 0xE6, static_cast<unsigned char>(on ? 1 : 0)};
    return ResultOk(Call(0x7A, b)) ? 1 : 0;
}

int TirnInterface::GetTouchpadState(int* state) noexcept {
    if (!IsLoaded() || !state) return 0;
    unsigned char b[kTirnBufferSize] = {};
    if (!ResultOk(Call(0x2F, b)) || b[0] == kRefused) return 0;
    *state = b[0];
    return 1;
}

// ---- Engine-wide ------------------------------------------------------------------

namespace {
void UnloadEngineTirnInterface() noexcept { EngineTirnInterface().Unload(); }
}  // namespace

// The object is never destroyed, so it can still be used while the module's other statics are torn
// down. Its library is freed by the release step below instead.
TirnInterface& EngineTirnInterface() noexcept {
    static ovel::NeverDestroyed<TirnInterface> engine;
    return engine.get();
}

namespace {
// The engine's own object (and so "Tirn_Sema") exists from module load on.
[[maybe_unused]] const bool g_engine_tirn_at_load =
    (EngineTirnInterface(), AddReleaseStep(&UnloadEngineTirnInterface), true);
}  // namespace

// 0 is off, 1 is on and 2 is not known, which is also the state before the first query. As a
// function-local static it is ready even for code that runs during module load.
std::atomic<int>& FastBiosState() noexcept {
    static std::atomic<int> state{2};
    return state;
}

// 0 until GetKeyboardBacklightInfo has succeeded once.
std::atomic<int>& KeyboardBacklightLevelCount() noexcept {
    static std::atomic<int> count{0};
    return count;
}

void RunDevConRescan() noexcept {
    try {
        // "60000" holds the suite's program path, quoted: "<folder>\<program>".
        std::wstring folder;
        if (const ovel::UniqueRegKey key =
                ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\CurrentPath", ovel::k64BitView)) {
            if (auto value =
                    ovel::ReadRegistryText(key.get(), L"60000", 1020, ovel::RegistryTextType::kSzOrExpandSz)) {
                std::wstring path = std::move(*value);
                // Takes off the opening quote; the cut at the last backslash then removes the
                // program name together with the closing quote. "C:\Suite\App.exe" in quotes
                // becomes C:\Suite, and the tool's folder C:\Suite\CmdServer.
                if (!path.empty()) path.erase(0, 1);
                const std::size_t slash = path.rfind(L'\\');
                path.erase(slash == std::wstring::npos ? 0 : slash);
                folder = path + L"\\CmdServer";
            }
        }
        // Without the value the tool is the one beside the engine, never one
        // found through the current folder or PATH.
        if (folder.empty())
            folder = ovel::WithoutTrailingSlash(ovel::ModuleFolderOf(reinterpret_cast<const void*>(&RunDevConRescan)));
        if (folder.empty()) return;
        const std::wstring file = folder + L"\\DevCon.exe";
        SHELLEXECUTEINFOW info = {};
        info.cbSize = sizeof(info);
        // The first flag returns a process handle to wait on, which then has to be closed here;
        // the second keeps Windows from showing an error box.
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = file.c_str();
        info.lpParameters = L"/rescan";
        info.lpDirectory = folder.c_str();
        info.nShow = SW_HIDE;
        // The call can succeed without giving a process handle, and then there is nothing to wait
        // for.
        if (::ShellExecuteExW(&info) && info.hProcess) {
            ovel::UniqueHandle process(info.hProcess);
            // The wait is limited. A tool that runs longer is left running and not ended.
            if (ovel::WaitAsWorkStep(process.get(), kDevConWaitMs) != WAIT_OBJECT_0)
                ovel::Trace(L"DevCon.exe /rescan still running: no longer waited for\n");
        }
    } catch (...) {
        ovel::Trace(L"DevCon.exe /rescan not run\n");
    }
}

}  // namespace ovelcmd
