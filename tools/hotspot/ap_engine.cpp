/*
 * Runs a Wi-Fi hosted network and shares the PC's internet connection with it through Windows
 * Internet Connection Sharing (ICS). One global engine owns the network server, the ICS
 * connections and the stored name and key; Initialize must succeed in bringing up ICS before
 * sharing can be enabled. Start looks for the internet adapter again, stops what is running,
 * writes the settings, replaces the server object and starts the network, with sharing enabled
 * before or after that depending on the Windows version. Server events come back through a static
 * callback that finds the engine by the global pointer. Failures leave a number in last_error_,
 * which ErrorText turns into a message.
 */
#include "ap_engine.h"

#include "hotspot_log.h"
#include "network_boundary.h"

#include <ovel/trace.h>

#include <objbase.h>

#include <cstring>
#include <new>

namespace hotspot {

namespace {

// A code of this program, not a Windows version number: GetWindowsVersionCode returns it for
// version 6.2.
constexpr DWORD kWindows8 = 9;
// Set and cleared only by CreateEngine and DeleteEngine, without a lock, so those two must not run
// at the same time.
APEngine* g_engine = nullptr;

// Holds a critical section for a scope. The same thread may enter it again, since Windows critical
// sections are recursive.
class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { ::EnterCriticalSection(&cs_); }
    ~Lock() { ::LeaveCriticalSection(&cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

// Tests for the Administrators group being enabled in the token, so an administrator's program
// that was not elevated under UAC gets false. Failure of either call also counts as not an
// administrator.
bool IsAdministrator() noexcept {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    &admins))
        return false;
    BOOL member = FALSE;
    // The thread's impersonation token when there is one, else the process's.
    if (!::CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
    ::FreeSid(admins);
    return member != FALSE;
}

// The characters are overwritten before clear(), which by itself only resets the length and leaves
// them in memory. SecureZeroMemory is used because the compiler may not drop it as a dead store.
void Wipe(std::wstring& text) noexcept {
    ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

// Wipes first because assign() may move to a larger buffer and free the old one with its text
// still in it. The value must therefore not point into the string itself. Null gives an empty
// string, and so does running out of memory.
void Replace(std::wstring& text, const wchar_t* value) noexcept {
    Wipe(text);
    try {
        text.assign(value ? value : L"");
    } catch (const std::bad_alloc&) {
        text.clear();
    }
}

// Capacity counts characters including the terminator, and longer text is cut: "Hotspot" into a
// buffer of 4 gives "Hot" and a null.
bool CopyOut(const std::wstring& text, wchar_t* buffer, DWORD capacity) noexcept {
    if (!buffer || capacity == 0) return false;
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n * sizeof(wchar_t));
    buffer[n] = 0;
    return true;
}

}  // namespace

// Codes without a message here, including the 8 that Start sets, give an empty string and not
// null, so callers can measure the result directly.
const wchar_t* ErrorText(DWORD code) noexcept {
    switch (code) {
    case 1: return L"This Program is not running with Admin privilege. Please run with Admin privilege!";
    case 3: return L"Failed to initialize ICS manager.";
    case 4: return L"ICS is disabled by domain administrator, user will not have access to ICS controls.";
    case 5:
    case 6:
    case 7: return L"Failed to initialize WiFi manager.";
    case 9: return L"HostedNetworkServer Start() failed!";
    default: return L"";
    }
}

// Returns 0 when the version cannot be read, 9 for 6.2 and 1 for the rest. From Windows 8.1 on,
// GetVersionExW also reports 6.2 to programs whose manifest does not name the newer system, and
// those then take the Windows 8 path.
DWORD GetWindowsVersionCode() noexcept {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExW(&version)) return 0;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 6 && version.dwMinorVersion == 2)
        return kWindows8;
    return 1;
}

APEngine* Engine() noexcept { return g_engine; }

// False means either that an engine already exists, which is left alone, or that memory ran out.
bool CreateEngine() noexcept {
    if (g_engine) return false;
    g_engine = new (std::nothrow) APEngine();
    return g_engine != nullptr;
}

void DeleteEngine() noexcept {
    delete g_engine;
    g_engine = nullptr;
}

// The event is manual-reset and starts clear, so EnableSharing can test it repeatedly without
// using it up.
APEngine::APEngine() : search_completed_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    ::InitializeCriticalSection(&lock_);
    // Remembers whether CoInitializeEx succeeded, because only a success may be balanced by
    // CoUninitialize. COM is initialised per thread, so the engine should be destroyed on the
    // thread that made it.
    com_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

// The server goes first, while the lock, the event and the strings still exist; the ICS objects
// are released before CoUninitialize.
APEngine::~APEngine() {
    {
        Lock lock(lock_);
        server_.reset();
    }
    search_completed_.reset();
    Wipe(ssid_);
    Wipe(pass_phrase_);
    ics_.Clear();
    ics_.ReleaseManager();
    ::DeleteCriticalSection(&lock_);
    if (com_) ::CoUninitialize();
}

// Reads the pointer once into a local, and drops events that arrive while no engine exists.
void APEngine::OnHostedNetworkEvent(DWORD code, const HostedNetworkClient* peer) {
    if (APEngine* engine = g_engine) engine->Dispatch(code, peer);
}

// Logs a line for most codes and then passes each code from 1 to 11 to the callback. Codes 8 and
// 9, and 5 to 7 without a peer, leave the line empty, so nothing is logged but the callback still
// runs.
void APEngine::Dispatch(DWORD code, const HostedNetworkClient* peer) noexcept {
    if (code < 1 || code > 11) return;
    // Building the text may throw. Catching it here keeps it from ending the program at the
    // noexcept boundary and lets the callback still be told.
    try {
        std::wstring line;
        switch (code) {
        case 1: line = L"Hosted Network : Started!"; break;
        case 2: line = L"Hosted Network : Stopped!"; break;
        case 3: line = L"Hosted Network :  Not Available!"; break;
        case 4: line = L"Hosted Network :  Available!"; break;
        case 5: if (peer) line = L"Hosted Network : Client ADD - " + FormatPeerAddress(*peer); break;
        case 6: if (peer) line = L"Hosted Network : Client REMOVE - " + FormatPeerAddress(*peer); break;
        case 7: if (peer) line = L"Hosted Network :  UPDATE - " + FormatPeerAddress(*peer); break;
        case 10: line = L"Hosted Network : DEVICE ARRIVALED"; break;
        case 11: line = L"Hosted Network : DEVICE REMOVED"; break;
        default: break;
        }
        if (!line.empty()) WriteHotspotLog(line.c_str());
    } catch (...) {
        ovel::Trace(L"[MOBILEAP] a notification line was not built (exception)\n");
    }
    // Loaded once, so the pointer tested is the one called even if the callback is changed
    // meanwhile.
    if (NotifyCallback callback = callback_.load()) callback(static_cast<int>(code));
}

bool APEngine::Initialize() noexcept {
    if (!IsAdministrator()) {
        ovel::Trace(L"This Program is not running with Admin privilege. Please run with Admin privilege!\r\n");
        last_error_ = 1;
        return false;
    }
    if (!IsIcsAllowedByPolicy()) {
        last_error_ = 4;
        return false;
    }
    if (FAILED(ics_.Initialize())) {
        last_error_ = 3;
        return false;
    }
    // Set as soon as ICS is ready, so it stays true even if the server steps below fail;
    // EnableSharing therefore checks server_ separately.
    initialised_ = true;
    {
        Lock lock(lock_);
        // The old server is destroyed before the new one is made, so the two never exist side by
        // side.
        server_.reset();
        server_.reset(new (std::nothrow) HostedNetworkServer(&APEngine::OnHostedNetworkEvent));
    }
    if (!server_) {
        last_error_ = 7;
        return false;
    }
    if (FAILED(server_->Initialize())) {
        last_error_ = 6;
        return false;
    }
    // No adapter GUID means there is no hosted network adapter to share with. Enable is requested,
    // but the GUID is not read again here, so this call fails with 5 either way.
    if (IsZeroGuid(server_->adapter_guid())) {
        server_->Enable();
        last_error_ = 5;
        return false;
    }
    // Loads the current name and key, so a Start without SetName or SetKey writes back the same
    // values.
    server_->ReadSsid(ssid_);
    server_->QueryPassPhrase(pass_phrase_);
    return true;
}

// Uses the server's own lock, not lock_, because the cached state belongs to the server.
bool APEngine::IsRunning() noexcept {
    if (!server_) return false;
    Lock lock(server_->lock());
    return server_->initialised() && server_->cached_state() == ovel::hostednet::kActive;
}

// Asks the server only while no name is stored. False means there is neither a name nor a server
// to ask; with a server, an empty name still returns true.
bool APEngine::GetName(wchar_t* buffer, DWORD capacity) noexcept {
    if (ssid_.empty() && server_) server_->ReadSsid(ssid_);
    if (ssid_.empty() && !server_) return false;
    CopyOut(ssid_, buffer, capacity);
    return true;
}

bool APEngine::GetKey(wchar_t* buffer, DWORD capacity) noexcept {
    if (pass_phrase_.empty() && server_) server_->QueryPassPhrase(pass_phrase_);
    if (pass_phrase_.empty() && !server_) return false;
    CopyOut(pass_phrase_, buffer, capacity);
    return true;
}

// Only stores the text; the running network changes when Start next applies the settings.
void APEngine::SetName(const wchar_t* text) noexcept { Replace(ssid_, text); }
void APEngine::SetKey(const wchar_t* text) noexcept { Replace(pass_phrase_, text); }

void APEngine::GetErrorText(wchar_t* buffer, DWORD capacity) const noexcept {
    if (!buffer || capacity == 0) return;
    const wchar_t* text = ErrorText(last_error_);
    const size_t n = std::min<size_t>(wcslen(text), capacity - 1);
    std::memcpy(buffer, text, n * sizeof(wchar_t));
    buffer[n] = 0;
}

// Stops at the first connection that fails. The result begins as false, so a list without any
// valid connection also counts as failure.
bool APEngine::DisableEveryConnection() noexcept {
    bool ok = false;
    try {
        for (const auto& c : ics_.connections()) {
            if (!c->valid()) continue;
            ok = SUCCEEDED(c->DisableSharing());
            if (!ok) break;
        }
    } catch (...) {
        ovel::Trace(L"[MOBILEAP] sharing was not disabled (exception)\n");
        ok = false;
    }
    if (!ok) WriteHotspotLog(L"StopAllSharing() failed.");
    return ok;
}

// sharing_ is cleared only after success, so a failed attempt is tried again on the next call.
void APEngine::StopAllSharing() noexcept {
    if (!sharing_) return;
    if (!DisableEveryConnection()) return;
    sharing_ = false;
    Wait(3000);
    WriteHotspotLog(L"Stop All ICS.");
}

// Acts whatever sharing_ says and leaves that flag as it was, without the pause of StopAllSharing.
void APEngine::StopIcs() noexcept {
    if (DisableEveryConnection()) WriteHotspotLog(L"Stop All ICS.");
}

void APEngine::EnableSharing() noexcept {
    if (!initialised_ || sharing_ || !server_) return;
    // Set by the renewal's search; a renewal that failed before it searched
    // leaves it clear, and sharing is not tried.
    if (::WaitForSingleObject(search_completed_.get(), 0) != WAIT_OBJECT_0) return;
    if (IsZeroGuid(internet_adapter_)) return;
    ovel::Trace(L"MobileAP: Internet connected adapter found.");
    // The internet side comes first, the hosted network's adapter second.
    if (FAILED(ics_.EnableSharing(internet_adapter_, server_->adapter_guid()))) {
        ovel::Trace(L"MobileAP: ==============================> ICS Fail ");
        return;
    }
    sharing_ = true;
    ovel::Trace(L"MobileAP: ==============================> ICS OK!!!!");
    Wait(3000);
}

// Holds lock_ through the swap and both pauses; Initialize then runs outside it. The new object
// has to be given the name again.
void APEngine::RecreateServer() noexcept {
    {
        Lock lock(lock_);
        server_.reset();
        Wait(500);
        server_.reset(new (std::nothrow) HostedNetworkServer(&APEngine::OnHostedNetworkEvent));
        Wait(500);
    }
    if (!server_) return;
    if (FAILED(server_->Initialize())) {
        WriteHotspotLog(L"---------------------->SoftAP INIT FAILED");
        return;
    }
    server_->SetConnectionSettings(ssid_);
}

// The key is set through the old server and the name through its replacement. A zero adapter GUID
// skips both, and server_ is kept.
void APEngine::ApplySettings() noexcept {
    if (!server_) {
        WriteHotspotLog(L"mSoftAP == NULL ");
        return;
    }
    if (IsZeroGuid(server_->adapter_guid())) return;
    server_->Enable();
    server_->SetPassPhrase(pass_phrase_);
    RecreateServer();
}

// Does not check server_, so the caller must have done so.
bool APEngine::StartHostedNetwork() noexcept {
    if (FAILED(server_->ForceStart())) return false;
    Wait(500);
    return true;
}

bool APEngine::Start() noexcept {
    RenewInternetSharing();
    StopAllSharing();
    if (server_) {
        if (SUCCEEDED(server_->ForceStop())) Wait(2000);
        else WriteHotspotLog(L"--------------------------> ForceStop failed");
    }
    const bool windows8 = GetWindowsVersionCode() == kWindows8;
    // Other versions share before the network starts, Windows 8 after it; see the end of this
    // function.
    if (!windows8) EnableSharing();
    ApplySettings();
    // Checked again because ApplySettings replaces the server and may be left without one when
    // memory runs out.
    if (!server_) {
        WriteHotspotLog(L"--------------------------> mSoftAP == NULL");
        last_error_ = 8;
        return false;
    }
    if (!StartHostedNetwork()) {
        WriteHotspotLog(L"HostedNetworkServer Start() failed!");
        last_error_ = 9;
        return false;
    }
    if (windows8) {
        // Rebuilds the connection list now that the network is up. Failing to share does not fail
        // Start, which has already started the network.
        ics_.Clear();
        ics_.ReleaseManager();
        (void)ics_.Initialize();
        EnableSharing();
    }
    return true;
}

void APEngine::Stop() noexcept {
    if (server_) {
        Lock lock(server_->lock());
        // Marks sharing as on whenever the network is active, because StopAllSharing returns at
        // once if the flag is clear; this also stops sharing that this engine did not enable.
        if (server_->initialised() && server_->cached_state() == ovel::hostednet::kActive) sharing_ = true;
    }
    StopAllSharing();
    if (server_) {
        if (SUCCEEDED(server_->ForceStop())) Wait(2000);
        else WriteHotspotLog(L"--------------------------> ForceStop failed");
    }
}

// Returns early, keeping the ICS state, when the known adapter is still among the IPv4 candidates
// and has a valid connection. Otherwise ICS is set up afresh and the adapter is searched for.
void APEngine::RenewInternetSharing() noexcept {
    try {
        const Candidates candidates = CollectIpv4Candidates();
        bool gone = true;
        for (const auto& c : candidates)
            if (IsEqualGUID(c->guid, internet_adapter_)) gone = false;
        if (!IsZeroGuid(internet_adapter_) && !gone) {
            for (const auto& c : ics_.connections())
                if (c->valid() && c->HasGuid(internet_adapter_)) return;
        }
    } catch (...) {
        ovel::Trace(L"[MOBILEAP] the internet adapter was not checked (exception)\n");
    }
    ovel::Trace(L"[MOBILEAP] =========================> INetRenew()\r\n");
    if (!IsIcsAllowedByPolicy()) {
        last_error_ = 4;
        return;
    }
    ics_.Clear();
    ics_.ReleaseManager();
    if (FAILED(ics_.Initialize())) {
        last_error_ = 3;
        return;
    }
    Wait(3000);
    bool found = false;
    try {
        if (boundary::InternetConnected() && !boundary::ShellOffline()) found = FindInternetAdapter(internet_adapter_);
    } catch (...) {
        ovel::Trace(L"[MOBILEAP] the internet adapter was not looked for (exception)\n");
    }
    // The event set next means that a search was made, not that it found an adapter; it is set
    // after an exception in the search too.
    ovel::Trace(found ? L"MobileAP: ==============================> INTERNET found "
                         : L"MobileAP: ==============================> INTERNET not found ");
    ::SetEvent(search_completed_.get());
}

}  // namespace hotspot
