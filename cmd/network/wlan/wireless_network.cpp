/*
 * Runs Wi-Fi for the engine through one process-wide module that holds the WLAN interfaces, a
 * message-only window, the BIOS interface and the text of the last built profile. Init sets these
 * up and Release takes them down in a fixed order; connections, lists and profile saves work on
 * the first interface found. Events come in on the WLAN service's thread, wait in a locked queue
 * and are turned into SetNotify commands on the window's thread. A connection attempt can leave
 * its profile text in the module, from where a later save stores and wipes it. The remaining
 * functions keep the user's switch choices in the registry and turn the visible networks into one
 * bounded text.
 */
#include <ovelcmd/network/wireless_network.h>

#include <ovelcmd/network/wlan_profile.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>

#include <ovelbase/Command.h>

#include <hwfeat/HwFeat.h>

#include <ovel/never_destroyed.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace ovelcmd {

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";
constexpr wchar_t kEventWindowClass[] = L"OvelWifiEventWindow";
constexpr UINT kWifiEventMessage = WM_APP + 0x30;
// Counted in characters over the whole list text, separators included.
constexpr int kListTextLimit = 512;
constexpr DWORD kConnectWaitMs = 1000;
constexpr DWORD kRadiosWaitMs = 200;

// Replaces ::Sleep when set; null means the real wait.
std::atomic<WirelessSleep> g_sleep{nullptr};

// The pointer is loaded once into a local, so a change by another thread cannot make it null
// between the test and the call.
void Wait(DWORD ms) {
    if (WirelessSleep sleep = g_sleep.load()) sleep(ms);
    else ::Sleep(ms);
}

// The event window, read by the WLAN service's thread.
std::atomic<HWND> g_eventWindow{nullptr};

// Events of the WLAN service's thread for the event window's thread. The
// message that announces them carries no pointer: one sent by another
// process only makes the window take what this queue holds.
constexpr std::size_t kQueuedEventLimit = 1000;
// Held just for a size test, a push or a swap, and not while commands are pushed, so the WLAN
// service's thread does not wait for a command to run.
std::mutex g_eventsLock;
std::deque<WlanNotifyRecord> g_events;

// Swaps the whole queue out, so that the caller works through the events with the lock free. With
// nothing queued the result is empty.
std::deque<WlanNotifyRecord> TakeQueuedEvents() {
    std::deque<WlanNotifyRecord> taken;
    std::lock_guard<std::mutex> guard(g_eventsLock);
    taken.swap(g_events);
    return taken;
}

// Registering the class, creating the window and unregistering must all name the same instance, so
// they all ask here. Without a module instance the program's own handle is used.
HINSTANCE WindowInstance() {
    HINSTANCE instance = ModuleInstance();
    return instance ? instance : ::GetModuleHandleW(nullptr);
}

// An empty text counts as 0, and so does text that does not start with a number, so a caller
// cannot tell either from a stored 0.
int ReadNumber(const wchar_t* key, const std::wstring& name) {
    const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, key, name, kUserValueNumber);
    return text.empty() ? 0 : _wtoi(text.c_str());
}

// The number is passed as decimal text, 5 as "5", together with the size of a DWORD. The result is
// dropped, so a failed write is not reported to the caller.
void WriteNumber(const wchar_t* key, const wchar_t* name, int value) {
    (void)WriteUserRegistryValue(HKEY_LOCAL_MACHINE, key, name, kUserValueNumber, std::to_wstring(value),
                                 sizeof(DWORD));
}

// True for an SSID such as x|?!|y, which would split one record of the list text into two.
bool HoldsSeparator(const std::wstring& text) {
    return text.find(L"/?!/") != std::wstring::npos || text.find(L"|?!|") != std::wstring::npos;
}

// Common path of both connect calls. It blocks its caller for kConnectWaitMs in each case, also
// when there is no interface to connect.
DWORD ConnectWifi(const std::wstring& ssid, int adhoc, int auth, int cipher, const std::wstring& key,
                  bool storeProfile) {
    WirelessNetworkModule& module = WirelessNetwork();
    WlanDevice* device = module.CurrentDevice();
    if (!device) {
        Wait(kConnectWaitMs);
        return 0;
    }
    // The meaning depends on the branch. For an infrastructure network it is a Win32 code, where 0
    // is success; for ad hoc it is 1 when the connection was asked for and 0 when not.
    DWORD result = 0;
    if (adhoc == 0) {
        if (!storeProfile || GetWifiProfileInfo(ssid, 1, auth, cipher) != 1) {
            std::wstring text;
            (void)BuildWlanProfileXml(ssid, text, auth, cipher, key);
            // Kept in the module beyond this call, so that SaveTempWifiProfile can store the
            // profile after a connection that stored none.
            module.SetKeptProfileText(std::move(text));
        }
        // With storeProfile the profile is stored under the SSID as its name and the connection
        // refers to that name; without it the text itself goes along as a temporary profile. The 0
        // is the ad hoc flag, which is 0 throughout this branch.
        result = storeProfile ? device->ConnectWithProfile(ssid, 0, module.KeptProfileText())
                              : device->Connect(ssid, 0, module.KeptProfileText());
    } else {
        result = static_cast<DWORD>(device->ConnectAdHoc(ssid, key));
    }
    // The requests above only start a connection, so the caller gets its answer after the network
    // has had a moment to come up. The result does not tell whether it did; the events do.
    Wait(kConnectWaitMs);
    return result;
}

}  // namespace

// ---- The module ----

WirelessNetworkModule::WirelessNetworkModule() = default;
WirelessNetworkModule::~WirelessNetworkModule() { Release(); }

// Never destroyed: its WLAN handle, window and BIOS object go with
// OVELCMD_Release (ReleaseWirelessNetwork), never under the loader lock.
WirelessNetworkModule& WirelessNetwork() noexcept {
    static ovel::NeverDestroyed<WirelessNetworkModule> module;
    return module.get();
}

// Can be called repeatedly: it does nothing once the handler is in place or while there is no
// interface. Until it has run with an interface, the device drops its notifications.
void WirelessNetworkModule::InstallHandler() {
    if (handlerInstalled_ || !current_) return;
    current_->SetHandler(&PushWifiNotifyEvent);
    handlerInstalled_ = true;
}

void WirelessNetworkModule::SetKeptProfileText(std::wstring text) {
    // The old text is wiped before the assignment, which could otherwise free its buffer with a
    // network key still in it.
    ClearKeptProfileText();
    kept_ = std::move(text);
}

// Profile text can hold the network key. clear() alone resets the length and leaves the characters
// in memory, so they are overwritten first.
void WirelessNetworkModule::ClearKeptProfileText() noexcept {
    ::SecureZeroMemory(kept_.data(), kept_.size() * sizeof(wchar_t));
    kept_.clear();
}

// The thread that calls this owns the event window: events are pushed as commands when that thread
// dispatches messages, and Release can destroy the window from that thread alone.
void WirelessNetworkModule::Init() {
    WifiState = GetWirelessLanStatus();
    // The status query above comes before an interface is chosen, so the flag starts afresh and a
    // later query installs the handler on the new interface.
    handlerInstalled_ = false;
    bios_ = std::make_unique<TirnInterface>();
    bios_->Load();

    WNDCLASSW wc{};
    wc.lpfnWndProc = &WirelessNetworkModule::EventWindowProc;
    wc.hInstance = WindowInstance();
    wc.lpszClassName = kEventWindowClass;
    ::RegisterClassW(&wc);
    eventWindow_ = ::CreateWindowExW(0, kEventWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     WindowInstance(), nullptr);
    // Published before the interfaces register for notifications. If the window could not be
    // created this is null, and PushWifiNotifyEvent drops events instead of queuing them.
    g_eventWindow = eventWindow_;

    manager_.EnumInterfaces();
    // The first interface is used and others are left alone. The pointer belongs to manager_; null
    // makes the connection, list and profile functions return early.
    current_ = manager_.Devices().empty() ? nullptr : manager_.Devices().front().get();
    WriteCompletionLine(L"WirelessNetwork");
}

// The order matters. The window pointer goes first so that new events are refused, then the
// handler, then current_, which points into the list that Clear destroys. The queue is emptied
// last, when no callback can add to it.
void WirelessNetworkModule::Release() noexcept {
    g_eventWindow = nullptr;
    if (current_) current_->SetHandler(nullptr);
    current_ = nullptr;
    manager_.Clear();  // unregisters: no callback runs after this
    if (eventWindow_) {
        DWORD process = 0;
        // Windows lets a window be destroyed only by the thread that created it.
        if (::GetWindowThreadProcessId(eventWindow_, &process) == ::GetCurrentThreadId()) {
            MSG msg;
            // Takes out this window's own announcements and leaves the thread's other messages in
            // place.
            while (::PeekMessageW(&msg, eventWindow_, kWifiEventMessage, kWifiEventMessage, PM_REMOVE)) {
            }
            ::DestroyWindow(eventWindow_);
            // The class names this module's window procedure: a later load
            // of the engine at another address registers it anew.
            ::UnregisterClassW(kEventWindowClass, WindowInstance());
        }
        eventWindow_ = nullptr;
    }
    TakeQueuedEvents();
    bios_.reset();
    handlerInstalled_ = false;
    ClearKeptProfileText();
}

LRESULT CALLBACK WirelessNetworkModule::EventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kWifiEventMessage) return ::DefWindowProcW(window, message, wParam, lParam);
    // One message takes whatever is queued. After three quick events the first message pushes
    // three commands and the other two find an empty queue.
    for (const WlanNotifyRecord& record : TakeQueuedEvents()) PushSetNotify(record);
    return 0;
}

// Looks up a fresh SetNotify command and fills its results by index, in the order its constructor
// declares them. A completed connection gives 8 and 10 as the first two.
void WirelessNetworkModule::PushSetNotify(const WlanNotifyRecord& record) {
    const OVELCMD_HANDLE handle = OVELCMD_GetCommand(L"CmdWirelessNetwork::SetNotify");
    if (handle == 0) return;
    try {
        auto command = LookupInstance(handle);
        if (!command) return;
        command->SetResult(0, static_cast<int>(record.source));
        command->SetResult(1, static_cast<int>(record.code));
        command->SetResult(2, static_cast<int>(record.connectionMode));
        command->SetResult(3, record.ssid);
        command->SetResult(4, GuidText(record.interfaceGuid));
    } catch (...) {
        ::OutputDebugStringW(L"[WLAN] a Wi-Fi event could not be filled\n");
        // The command will not be pushed, so its handle is deleted here. The exception ends here
        // too, as it must not pass through the window procedure into Windows.
        OVELCMD_DeleteCommand(handle);
        return;
    }
    OVELCMD_EnableXmlNotify(handle, 1);
    OVELCMD_PushCommand(handle, 1);
}

// Runs on the WLAN service's thread, so it does no more than queue the record and post a message;
// the command itself is made on the window's thread.
void PushWifiNotifyEvent(const WlanNotifyRecord& record) {
    const HWND window = g_eventWindow.load();
    if (!window) return;
    {
        std::lock_guard<std::mutex> guard(g_eventsLock);
        // When the window's thread takes nothing, the queue stops at 1000 records. The new event
        // is dropped and the older ones stay.
        if (g_events.size() >= kQueuedEventLimit) {
            ::OutputDebugStringW(L"[WLAN] events not taken: a Wi-Fi event dropped\n");
            return;
        }
        g_events.push_back(record);
    }
    // Not posted: the next event's message takes this one too.
    ::PostMessageW(window, kWifiEventMessage, 0, 0);
}

void InitWirelessNetwork() {
    WirelessNetwork().Init();
    AddReleaseStep(&ReleaseWirelessNetwork);
}

void ReleaseWirelessNetwork() noexcept { WirelessNetwork().Release(); }

// ---- Status and registry ----

int GetWirelessLanStatus() {
    // 2 means not supported, and a failed query is reported the same way.
    int status = 2;
    const int ok = OsVersionCode() >= 9 ? GetWirelessLanEnableStatus_WINAPI(&status)
                                        : GetWirelessLanEnableStatus(&status);
    if (ok == 0) return 2;
    // A successful query also turns event delivery on, provided that an interface has been chosen.
    WirelessNetwork().InstallHandler();
    return status;
}

int ReadWifiKeepStatus() { return ReadNumber(kSettingsKey, L"WifiKeepStatus"); }
int ReadWifiStatus() { return ReadNumber(kSettingsKey, L"Status_WIFI"); }
void WriteWifiKeepStatus(int value) { WriteNumber(kSettingsKey, L"WifiKeepStatus", value); }
void WriteWifiStatus(int value) { WriteNumber(kSettingsKey, L"Status_WIFI", value); }
int QueryWifiManagerValue(const std::wstring& name) { return ReadNumber(kWifiManagerKey, name); }

// ---- Connections ----

DWORD ConnectWifiWithProfile(const std::wstring& ssid, int adhoc, int auth, int cipher, const std::wstring& key) {
    return ConnectWifi(ssid, adhoc, auth, cipher, key, true);
}

DWORD ConnectWifiWithoutProfile(const std::wstring& ssid, int adhoc, int auth, int cipher, const std::wstring& key) {
    return ConnectWifi(ssid, adhoc, auth, cipher, key, false);
}

void SaveTempWifiProfile(const std::wstring& ssid) {
    WirelessNetworkModule& module = WirelessNetwork();
    WlanDevice* device = module.CurrentDevice();
    if (!device) return;
    device->SaveProfile(ssid, module.KeptProfileText());
    // Wiped whatever the store returned, so a second save without a connection in between hands
    // over an empty text.
    module.ClearKeptProfileText();
}

std::wstring GetWlanDeviceGuid() {
    WlanDevice* device = WirelessNetwork().CurrentDevice();
    return device ? GuidText(device->InterfaceGuid()) : std::wstring();
}

// ---- Radios at on-screen display start ----

void RestoreWifiState() {
    // Acts when the keep choice is exactly 1 and the last switch was to off; a keep value of 5
    // does nothing. Status_WIFI need not be written again, as it already reads 0.
    if (ReadWifiKeepStatus() != 1 || ReadWifiStatus() != 0) return;
    SetWirelessLanEnable(0);
    WirelessNetwork().WifiState = 0;
}

void TurnOnRadiosBios() {
    ::OutputDebugStringW(L"[WLAN] TurnOnRadiosBios\n");
    unsigned char buffer[16] = {};
    buffer[0] = 1;
    // The low byte of the stored number is sent, so 257 would go out as 1.
    buffer[1] = static_cast<unsigned char>(QueryWifiManagerValue(L"3G") & 0xFF);
    buffer[2] = static_cast<unsigned char>(QueryWifiManagerValue(L"BT") & 0xFF);
    buffer[3] = 2;
    buffer[4] = 2;
    TirnInterface* bios = WirelessNetwork().Bios();
    // Bios() is null after Release, hence the tests here and before the power switch. The wait in
    // between happens either way.
    if (bios && bios->IsLoaded()) bios->Call(0x6A, buffer);
    Wait(kRadiosWaitMs);
    if (bios) bios->SwitchWirelessPower(true);
}

// ---- The Wi-Fi list ----

std::vector<WifiListEntry> BuildWifiList() {
    std::vector<WifiListEntry> list;
    WlanDevice* device = WirelessNetwork().CurrentDevice();
    if (!device) return list;
    // The list belongs to the device and lives until its next GetAvailableNetworks, so the loop
    // copies what it needs into entries.
    const WLAN_AVAILABLE_NETWORK_LIST* networks = device->GetAvailableNetworks();
    if (!networks) return list;
    for (DWORD i = 0; i < networks->dwNumberOfItems; ++i) {
        const WLAN_AVAILABLE_NETWORK& n = networks->Network[i];
        WifiListEntry entry;
        entry.SSID = SsidText(n.dot11Ssid);
        entry.ProfileName = n.strProfileName;
        // Leaves out an entry whose profile bears the SSID's own name. A hidden network without a
        // profile has both texts empty and drops out here as well.
        if (entry.SSID == entry.ProfileName) continue;
        // The list text cannot carry its own separators.
        if (HoldsSeparator(entry.SSID) || HoldsSeparator(entry.ProfileName)) continue;
        entry.SignalQuality = static_cast<int>(n.wlanSignalQuality);
        entry.BssType = static_cast<int>(n.dot11BssType);
        entry.DefaultAuthAlgorithm = static_cast<int>(n.dot11DefaultAuthAlgorithm);
        entry.DefaultCipherAlgorithm = static_cast<int>(n.dot11DefaultCipherAlgorithm);
        list.push_back(std::move(entry));
    }
    // The stable sort keeps networks of equal signal in the order the service gave them.
    std::stable_sort(list.begin(), list.end(), [](const WifiListEntry& a, const WifiListEntry& b) {
        return a.SignalQuality > b.SignalQuality;
    });
    // Without a connection there is nothing to mark, and the list stays in signal order.
    if (const auto connection = device->QueryConnection()) {
        const WLAN_ASSOCIATION_ATTRIBUTES& a = connection->wlanAssociationAttributes;
        const WLAN_SECURITY_ATTRIBUTES& s = connection->wlanSecurityAttributes;
        const std::wstring ssid = SsidText(a.dot11Ssid);
        for (auto it = list.begin(); it != list.end(); ++it) {
            // SSID, network type, auth and cipher must all agree, since one SSID can be listed
            // with different security.
            if (it->SSID != ssid || it->BssType != static_cast<int>(a.dot11BssType) ||
                it->DefaultAuthAlgorithm != static_cast<int>(s.dot11AuthAlgorithm) ||
                it->DefaultCipherAlgorithm != static_cast<int>(s.dot11CipherAlgorithm))
                continue;
            it->Using = 1;
            // Moves the network in use to the front and shifts those before it by one: 90, 60, 20,
            // 10 with the last in use becomes 10, 90, 60, 20.
            std::rotate(list.begin(), it, it + 1);
            break;
        }
    }
    return list;
}

std::wstring FormatWifiList(const std::vector<WifiListEntry>& list) {
    std::wstring text;
    for (const WifiListEntry& e : list) {
        std::wstring record = std::to_wstring(e.SignalQuality) + L"/?!/" + e.SSID + L"/?!/" + e.ProfileName +
                              L"/?!/" + std::to_wstring(e.BssType) + L"/?!/" +
                              std::to_wstring(e.DefaultAuthAlgorithm) + L"/?!/" +
                              std::to_wstring(e.DefaultCipherAlgorithm) + L"/?!/" + std::to_wstring(e.Using) +
                              L"|?!|";
        // A record goes in whole or not at all, and the first that does not fit ends the text, so
        // a shorter but weaker network cannot slip in after a gap. With records of 45 characters,
        // eleven fit (495) and the twelfth would reach 540.
        if (text.size() + record.size() > static_cast<size_t>(kListTextLimit)) break;
        text += record;
    }
    return text;
}

// Null brings back ::Sleep.
void SetWirelessSleep(WirelessSleep sleep) noexcept { g_sleep = sleep; }

}  // namespace ovelcmd
