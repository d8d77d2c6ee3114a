// The engine's master volume and mute of the default playback device, on
// Core Audio, with the two system callbacks: every volume or mute change of
// an active playback endpoint pushes "CmdSoundControl::CmdGetEvent" (50) to
// the clients, and a switch of the default playback device moves the
// current endpoint. The sound commands reach it through SoundControlState.
#pragma once

#include <ovelbase/Subject.h>

#include <ovel/com_ptr.h>
#include <ovel/com_sink.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace ovelcmd::display {

inline constexpr unsigned kMaxVolumeLevel = 65535;
// 42 % of kMaxVolumeLevel: rising past it shows the volume toast on a slate.
inline constexpr unsigned kVolumeBannerThreshold = 27525;
inline constexpr int kVolumeEventMessage = 50;
inline constexpr wchar_t kVolumeEventCommand[] = L"CmdSoundControl::CmdGetEvent";
inline constexpr wchar_t kVolumeBannerProgram[] = L"VolumeBanner.exe";

// Operations on the endpoint at the current index: 1 on success, 0 on
// failure (also at once while the object is unusable).
class CAudio : public Subject {
public:
    virtual int Initialize() = 0;
    virtual int GetMasterVolumeMute(BOOL& mute) = 0;
    virtual int SetMasterVolumeMute(BOOL mute) = 0;
    virtual int GetMasterVolumeLevel(unsigned& level) = 0;
    virtual int SetMasterVolumeLevel(unsigned level) = 0;
    ~CAudio() override = default;
};

class CAudioVista;

class CAudioEndpointVolumeCallback final : public ovel::ComSink<IAudioEndpointVolumeCallback> {
public:
    explicit CAudioEndpointVolumeCallback(CAudioVista* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) override;

private:
    CAudioVista* owner_;
};

class CMMNotificationClientCallback final : public ovel::ComSink<IMMNotificationClient> {
public:
    explicit CMMNotificationClientCallback(CAudioVista* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    CAudioVista* owner_;
};

class CAudioVista final : public CAudio {
public:
    static constexpr unsigned kSpareEndpoints = 32;

    CAudioVista() = default;
    // Unregisters the device callback, then the volume callback of every
    // endpoint, and releases them all.
    ~CAudioVista() override;
    CAudioVista(const CAudioVista&) = delete;
    CAudioVista& operator=(const CAudioVista&) = delete;

    int Initialize() override;
    int GetMasterVolumeMute(BOOL& mute) override;
    int SetMasterVolumeMute(BOOL mute) override;
    int GetMasterVolumeLevel(unsigned& level) override;
    int SetMasterVolumeLevel(unsigned level) override;

    // The default-device handler (S_OK or S_FALSE).
    HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id);

    // For the tests: the endpoint table as it stands.
    [[nodiscard]] std::vector<std::wstring> EndpointIds() const;
    [[nodiscard]] unsigned CurrentIndex() const;
    [[nodiscard]] unsigned EndpointCount() const;
    [[nodiscard]] bool Failed() const noexcept { return failed_.load() != 0; }

private:
    struct Endpoint {
        std::wstring id;
        ovel::ComPtr<IAudioEndpointVolume> volume;
    };

    // The current endpoint's volume with a reference, or null.
    ovel::ComPtr<IAudioEndpointVolume> CurrentVolume();
    int FailInitialize();
    int AddEndpoint(IMMDevice* device, std::wstring id);  // under lock_
    HRESULT AddNewEndpoints(const std::wstring& defaultId);

    int spare_ = 0;
    mutable std::mutex lock_;  // the endpoint table and the current index
    std::vector<Endpoint> endpoints_;
    unsigned endpointCount_ = 1;
    unsigned currentIndex_ = 0;
    unsigned maxEndpointSpace_ = 1 + kSpareEndpoints;
    CAudioEndpointVolumeCallback* volumeCallback_ = nullptr;
    CMMNotificationClientCallback* deviceCallback_ = nullptr;
    bool deviceCallbackRegistered_ = false;
    ovel::ComPtr<IMMDeviceEnumerator> enumerator_;
    ovel::ComPtr<IMMDeviceCollection> collection_;
    ovel::ComPtr<IMMDevice> device_;
    std::atomic<int> failed_{1};
};

// The engine's one audio control record, shared by the sound commands.
struct SoundControlState {
    CAudio* audio = nullptr;
    bool muted = false;
    bool created = false;
    unsigned lastLevel = kMaxVolumeLevel;

    SoundControlState() = default;
    ~SoundControlState();  // ReleaseAudioControl (the engine's record: OVELCMD_Release)
    SoundControlState(const SoundControlState&) = delete;
    SoundControlState& operator=(const SoundControlState&) = delete;
};

SoundControlState& TheSoundControlState() noexcept;

// First call: makes and initialises the audio object, last level 65535, the
// mute flag from the endpoint (not muted when it cannot be read).
void EnsureAudioControl(SoundControlState& state) noexcept;
// Deletes the audio object and clears the created flag.
void ReleaseAudioControl(SoundControlState& state) noexcept;
// The endpoint's mute state; false when it cannot be read.
void IsAudioMuted(SoundControlState& state, bool& muted) noexcept;
// The volume toast check; skipped (last level kept) when the level cannot
// be read.
void ShowVolumeBanner(SoundControlState& state) noexcept;

// Whether a UI language id may go on the toast's command line: exactly four
// hexadecimal digits.
[[nodiscard]] bool IsLanguageIdText(const std::wstring& id) noexcept;

// How the toast program is started: by full path in the served session as
// its user. Tests put their own in (null restores it).
using VolumeBannerLauncher = int (*)(const std::wstring& program, const std::wstring& arguments);
void SetVolumeBannerLauncher(VolumeBannerLauncher launcher) noexcept;

// The wait before the default-device handler rescans: 4000 ms on Intel
// graphics, else 1000 ms. Tests put their own sleep in (null restores Sleep).
void SetAudioRescanSleep(void (*sleep)(DWORD ms)) noexcept;

}  // namespace ovelcmd::display
