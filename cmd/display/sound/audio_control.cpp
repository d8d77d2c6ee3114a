/*
 * Controls volume and mute of the default playback device and follows Windows when that device
 * changes. CAudioVista keeps a table of endpoints, each with a registered volume callback, and
 * currentIndex_ names the one the getters and setters work on. The device callback moves that
 * index or, for an unknown device, rescans and extends the table; lock_ guards both. A volume
 * change is passed on as an engine command. SoundControlState owns the object: EnsureAudioControl
 * must make it before the other functions have anything to work on, and ReleaseAudioControl
 * deletes it.
 */
#include <ovelcmd/display/audio_control.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovelbase/Command.h>

#include <ovel/never_destroyed.h>
#include <ovel/trace.h>

#include <objbase.h>

#include <atomic>
#include <cwctype>

namespace ovelcmd::display {

namespace {

constexpr CLSID kMMDeviceEnumerator = {0xbcde0395, 0xe52f, 0x467c, {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};
constexpr DWORD kRescanWaitMs = 1000;
constexpr DWORD kIntelRescanWaitMs = 4000;

// Fixes the last argument of RunInUserSession so that the function fits the launcher pointer
// below.
int StartInUserSession(const std::wstring& program, const std::wstring& arguments) {
    return RunInUserSession(program, arguments, 0);
}

// Needed as a wrapper because ::Sleep has the Windows calling convention, which a plain function
// pointer does not match in 32-bit builds.
void WindowsSleep(DWORD ms) { ::Sleep(ms); }

std::atomic<VolumeBannerLauncher> g_launcher{&StartInUserSession};
std::atomic<void (*)(DWORD)> g_rescanSleep{&WindowsSleep};

// The handler's progress lines, only while Windows is still being set up.
void SetupTrace(const char* line) {
    if (CachedAuditMode()) ovel::Trace(line);
}

// Maps 0.0 to 1.0 onto 0 to 65535; adding 0.5 before the cast rounds to the nearest level instead
// of cutting off. A scalar of 0.5 gives 32767.5 + 0.5, so 32768.
unsigned LevelOf(float scalar) { return static_cast<unsigned>(scalar * 65535.0 + 0.5); }

// The id of a device, or empty when it cannot be read.
std::wstring DeviceId(IMMDevice* device) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || !id) return {};
    // Copied first, because the string Windows allocated is freed on the next line.
    std::wstring text(id);
    ::CoTaskMemFree(id);
    return text;
}

}  // namespace

// ---- Callbacks ----------------------------------------------------------------

HRESULT CAudioEndpointVolumeCallback::OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA*) {
    // Each volume change gets a command of its own. The inner block ends before the push, so the
    // instance is no longer held here when the engine takes the handle over. If the result cannot
    // be filled, the command is deleted and not pushed, and the exception does not reach Windows.
    const OVELCMD_HANDLE handle = OVELCMD_GetCommand(kVolumeEventCommand);
    if (handle == 0) return S_OK;
    {
        auto command = LookupInstance(handle);
        if (!command) return S_OK;
        try {
            command->SetResult(0, kVolumeEventMessage);
        } catch (...) {
            ::OutputDebugStringW(L"CAudioVista: the volume event could not be filled\n");
            OVELCMD_DeleteCommand(handle);
            return S_OK;
        }
    }
    OVELCMD_EnableXmlNotify(handle, 1);
    OVELCMD_PushCommand(handle, 1);
    return S_OK;
}

HRESULT CMMNotificationClientCallback::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) {
    return owner_->OnDefaultDeviceChanged(flow, role, id);
}

// ---- CAudioVista ----------------------------------------------------------------

CAudioVista::~CAudioVista() {
    // Once an unregistration has returned, Windows calls that callback no
    // more; the handler may still change the table until the device callback
    // is gone, so it goes first.
    if (deviceCallbackRegistered_ && enumerator_) enumerator_->UnregisterEndpointNotificationCallback(deviceCallback_);
    {
        // Taken only after the device callback is unregistered: its handler takes lock_ too, and
        // holding it during that call could leave each waiting for the other.
        std::lock_guard<std::mutex> hold(lock_);
        for (Endpoint& endpoint : endpoints_)
            if (endpoint.volume) endpoint.volume->UnregisterControlChangeNotify(volumeCallback_);
        endpoints_.clear();
    }
    if (volumeCallback_) volumeCallback_->Release();
    if (deviceCallback_) deviceCallback_->Release();
}

// Leaves failed_ set, which makes CurrentVolume return nothing and OnDefaultDeviceChanged turn
// every report away until an Initialize succeeds.
int CAudioVista::FailInitialize() {
    failed_ = 1;
    ::OutputDebugStringA("Fail: Please check the Audio Driver");
    return 0;
}

// The caller holds lock_. An endpoint enters the table only once its volume callback is
// registered, so the destructor can unregister every entry; on failure 0 is returned and the table
// is unchanged.
int CAudioVista::AddEndpoint(IMMDevice* device, std::wstring id) {
    Endpoint endpoint;
    endpoint.id = std::move(id);
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_INPROC_SERVER, nullptr,
                                endpoint.volume.put_void())) ||
        !endpoint.volume)
        return 0;
    if (FAILED(endpoint.volume->RegisterControlChangeNotify(volumeCallback_))) return 0;
    endpoints_.push_back(std::move(endpoint));
    return 1;
}

// Builds the table with the default device first, so that currentIndex_ 0 is right from the start:
// with devices A, B, C and default B the order is B, A, C. lock_ is held throughout, so a device
// report arriving meanwhile cannot see a half-filled table. Any device that fails makes the whole
// start fail.
int CAudioVista::Initialize() {
    std::lock_guard<std::mutex> hold(lock_);
    spare_ = 0;
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(::CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator_.put_void())) ||
        !enumerator_)
        return FailInitialize();
    if (FAILED(enumerator_->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection_.put())) || !collection_)
        return FailInitialize();
    if (!volumeCallback_) volumeCallback_ = new CAudioEndpointVolumeCallback(this);
    if (!deviceCallback_) deviceCallback_ = new CMMNotificationClientCallback(this);
    if (FAILED(enumerator_->RegisterEndpointNotificationCallback(deviceCallback_))) return FailInitialize();
    deviceCallbackRegistered_ = true;

    UINT count = 0;
    if (FAILED(collection_->GetCount(&count))) return FailInitialize();
    endpointCount_ = count;
    // The spare places are for devices that appear later; AddNewEndpoints does not grow the table
    // beyond this number.
    maxEndpointSpace_ = count + kSpareEndpoints;
    endpoints_.clear();
    endpoints_.reserve(maxEndpointSpace_);
    currentIndex_ = 0;

    if (FAILED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, device_.put())) || !device_)
        return FailInitialize();
    std::wstring defaultId = DeviceId(device_.get());
    if (defaultId.empty() || !AddEndpoint(device_.get(), defaultId)) return FailInitialize();

    for (UINT i = 0; i < count; ++i) {
        if (FAILED(collection_->Item(i, device_.put())) || !device_) return FailInitialize();
        std::wstring id = DeviceId(device_.get());
        if (id.empty()) return FailInitialize();
        // Already added above as entry 0; a second entry would register the callback twice.
        if (id == defaultId) continue;
        if (endpoints_.size() >= maxEndpointSpace_ || !AddEndpoint(device_.get(), std::move(id)))
            return FailInitialize();
    }
    failed_ = 0;
    return 1;
}

// Returns a counted reference of its own, so callers can make their COM call after lock_ is
// released, even if the table changes meanwhile. Empty after a failed start or without a current
// endpoint, which the getters and setters answer with 0.
ovel::ComPtr<IAudioEndpointVolume> CAudioVista::CurrentVolume() {
    ovel::ComPtr<IAudioEndpointVolume> volume;
    if (failed_.load() != 0) return volume;
    std::lock_guard<std::mutex> hold(lock_);
    if (currentIndex_ < endpoints_.size() && endpoints_[currentIndex_].volume) {
        IAudioEndpointVolume* raw = endpoints_[currentIndex_].volume.get();
        raw->AddRef();
        *volume.put() = raw;
    }
    return volume;
}

int CAudioVista::GetMasterVolumeMute(BOOL& mute) {
    auto volume = CurrentVolume();
    if (!volume) return 0;
    if (FAILED(volume->GetMute(&mute))) {
        ::OutputDebugStringA("Exit: GetMasterVolumeMute");
        return 0;
    }
    return 1;
}

int CAudioVista::SetMasterVolumeMute(BOOL mute) {
    auto volume = CurrentVolume();
    if (!volume) return 0;
    if (FAILED(volume->SetMute(mute, nullptr))) {
        ::OutputDebugStringA("Exit: SetMasterVolumeMute");
        return 0;
    }
    return 1;
}

int CAudioVista::GetMasterVolumeLevel(unsigned& level) {
    auto volume = CurrentVolume();
    if (!volume) return 0;
    float scalar = 0.0f;
    if (FAILED(volume->GetMasterVolumeLevelScalar(&scalar))) {
        ::OutputDebugStringA("Exit: GetMasterVolumeLevel");
        return 0;
    }
    level = LevelOf(scalar);
    return 1;
}

// The inverse of LevelOf: 65535 gives 1.0, and 32768 gives about 0.500008, which LevelOf turns
// back into 32768. A level above 65535 gives a scalar above 1.0, which Windows refuses, so the
// result is 0.
int CAudioVista::SetMasterVolumeLevel(unsigned level) {
    auto volume = CurrentVolume();
    if (!volume) return 0;
    if (FAILED(volume->SetMasterVolumeLevelScalar(static_cast<float>(level / 65535.0), nullptr))) {
        ::OutputDebugStringA("Exit: SetMasterVolumeLevel");
        return 0;
    }
    return 1;
}

HRESULT CAudioVista::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) {
    // Windows reports a change of default device separately for each role; only eConsole is
    // followed, the role Initialize asked for. An empty id means that no default device is left,
    // and the current endpoint stays.
    if (failed_.load() != 0 || !id || !*id || flow != eRender || role != eConsole) return S_FALSE;
    const std::wstring wanted(id);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (currentIndex_ >= maxEndpointSpace_) return S_FALSE;
        if (currentIndex_ < endpoints_.size() && endpoints_[currentIndex_].id == wanted) return S_OK;
        for (unsigned i = 0; i < endpointCount_ && i < endpoints_.size(); ++i) {
            if (i >= maxEndpointSpace_) {
                SetupTrace("2a. MaxEndpointSpace<=i ");
                return S_FALSE;
            }
            if (endpoints_[i].id == wanted) {
                currentIndex_ = i;
                return S_OK;
            }
        }
        SetupTrace("Default Audio Device is not found...");
        // No spare place is left, so a rescan could not add the device. The block ends after this
        // check to free lock_ for the volume calls during the wait, and because AddNewEndpoints
        // takes it again.
        if (maxEndpointSpace_ <= endpointCount_) {
            SetupTrace("MaxEndpointSpace <= EndpointCount...");
            return S_FALSE;
        }
    }
    // The new device needs a moment before it can be activated.
    g_rescanSleep.load()(GraphicsVendor() == kVendorIntel ? kIntelRescanWaitMs : kRescanWaitMs);
    return AddNewEndpoints(wanted);
}

// Every endpoint of a fresh enumeration that the table lacks is added (its
// volume callback registered); the one named as the new default becomes
// current. A failing call adds nothing.
HRESULT CAudioVista::AddNewEndpoints(const std::wstring& defaultId) {
    SetupTrace("4. Adding new Audio devices...");
    ovel::ComPtr<IMMDeviceEnumerator> enumerator;
    ovel::ComPtr<IMMDeviceCollection> collection;
    UINT count = 0;
    if (FAILED(::CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.put_void())) ||
        !enumerator || FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.put())) ||
        !collection || FAILED(collection->GetCount(&count)))
        return S_FALSE;

    struct Found {
        std::wstring id;
        ovel::ComPtr<IMMDevice> device;
    };
    // Devices are gathered without lock_, and the table is touched only when all of them could be
    // read.
    std::vector<Found> found;
    for (UINT j = 0; j < count; ++j) {
        if (j >= maxEndpointSpace_) {
            SetupTrace("MaxEndpointSpace <= i");
            break;
        }
        Found entry;
        if (FAILED(collection->Item(j, entry.device.put())) || !entry.device) return S_FALSE;
        entry.id = DeviceId(entry.device.get());
        if (entry.id.empty()) return S_FALSE;
        SetupTrace("4c. Activate");
        found.push_back(std::move(entry));
    }

    std::lock_guard<std::mutex> hold(lock_);
    for (Found& entry : found) {
        bool known = false;
        for (const Endpoint& endpoint : endpoints_) known = known || endpoint.id == entry.id;
        if (known) {
            SetupTrace("4d. wcscmp");
            continue;
        }
        if (endpoints_.size() >= maxEndpointSpace_) break;
        const bool isDefault = entry.id == defaultId;
        if (!AddEndpoint(entry.device.get(), entry.id)) continue;
        if (isDefault) {
            SetupTrace("Default Audio device is found");
            // AddEndpoint has just appended the device, so it is the last entry.
            currentIndex_ = static_cast<unsigned>(endpoints_.size() - 1);
        }
    }
    // Must follow the table's size, since OnDefaultDeviceChanged searches only this many entries.
    // S_OK then means that the rescan ran, not that the wanted device was added.
    endpointCount_ = static_cast<unsigned>(endpoints_.size());
    SetupTrace("5b. Release()");
    return S_OK;
}

std::vector<std::wstring> CAudioVista::EndpointIds() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::wstring> ids;
    for (const Endpoint& endpoint : endpoints_) ids.push_back(endpoint.id);
    return ids;
}

unsigned CAudioVista::CurrentIndex() const {
    std::lock_guard<std::mutex> hold(lock_);
    return currentIndex_;
}

unsigned CAudioVista::EndpointCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return endpointCount_;
}

// ---- The engine's record ----------------------------------------------------------

SoundControlState::~SoundControlState() { ReleaseAudioControl(*this); }

namespace {
void ReleaseEngineAudioControl() noexcept { ReleaseAudioControl(TheSoundControlState()); }
}  // namespace

// Never destroyed: its audio endpoints' notifications are unregistered by
// OVELCMD_Release, not at unload under the loader lock.
SoundControlState& TheSoundControlState() noexcept {
    static ovel::NeverDestroyed<SoundControlState> state;
    // Registers the release step once, on the first request for the record, however many callers
    // follow.
    static const bool released = (AddReleaseStep(&ReleaseEngineAudioControl), true);
    (void)released;
    return state.get();
}

namespace {
std::mutex g_createLock;
}

// Makes the audio object once; g_createLock keeps two threads from both making it. A failed
// Initialize still counts as created: the object's calls then answer 0, and no new attempt is made
// until ReleaseAudioControl clears the flag.
void EnsureAudioControl(SoundControlState& state) noexcept {
    std::lock_guard<std::mutex> hold(g_createLock);
    if (state.created) return;
    try {
        auto* audio = new CAudioVista;
        state.audio = audio;
        audio->Initialize();
        state.created = true;
        // Starting at the maximum keeps the first ShowVolumeBanner from looking like a rise past
        // the threshold.
        state.lastLevel = kMaxVolumeLevel;
        BOOL mute = FALSE;
        state.muted = audio->GetMasterVolumeMute(mute) && mute != FALSE;
    } catch (...) {
        ::OutputDebugStringW(L"CAudioVista: the audio object could not be made\n");
    }
}

// Can run more than once, as deleting a null pointer does nothing; afterwards EnsureAudioControl
// can make a new object.
void ReleaseAudioControl(SoundControlState& state) noexcept {
    std::lock_guard<std::mutex> hold(g_createLock);
    delete state.audio;
    state.audio = nullptr;
    state.created = false;
}

// Reports not muted when there is no audio object or the state cannot be read.
void IsAudioMuted(SoundControlState& state, bool& muted) noexcept {
    BOOL mute = FALSE;
    muted = state.audio && state.audio->GetMasterVolumeMute(mute) && mute != FALSE;
}

// Accepts exactly four hexadecimal digits, as in "0409"; "409" and "en-US" fail. The text becomes
// the argument of the started program, so no other form is let through.
bool IsLanguageIdText(const std::wstring& id) noexcept {
    if (id.size() != 4) return false;
    for (wchar_t c : id)
        if (!std::iswxdigit(c)) return false;
    return true;
}

void ShowVolumeBanner(SoundControlState& state) noexcept {
    unsigned level = 0;
    if (!state.audio || !state.audio->GetMasterVolumeLevel(level)) return;
    // Only a rise across the threshold counts: from the threshold itself to one above it starts
    // the program, a further rise does not, until a call has seen the level at or below the
    // threshold again.
    if (state.lastLevel <= kVolumeBannerThreshold && level > kVolumeBannerThreshold && ChassisKind() == kChassisSlate) {
        try {
            const std::wstring language = UiLanguageId();
            if (IsLanguageIdText(language))
                g_launcher.load()(SuiteProgramPath(kVolumeBannerProgram), language);
            else
                ::OutputDebugStringW(L"CAudioVista: no volume toast for a language id of another form\n");
        } catch (...) {
            ::OutputDebugStringW(L"CAudioVista: the volume toast could not be started\n");
        }
    }
    // Stored on every chassis and even when the start failed, so one crossing gives one attempt; a
    // failed read returns earlier and keeps the old level.
    state.lastLevel = level;
}

// Null restores the default, so g_launcher is never null and is called without a check;
// SetAudioRescanSleep keeps the same rule.
void SetVolumeBannerLauncher(VolumeBannerLauncher launcher) noexcept {
    g_launcher = launcher ? launcher : &StartInUserSession;
}

void SetAudioRescanSleep(void (*sleep)(DWORD ms)) noexcept { g_rescanSleep = sleep ? sleep : &WindowsSleep; }

}  // namespace ovelcmd::display
