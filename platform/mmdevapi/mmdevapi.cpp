// Stand-in of Windows' Core Audio device server (mmdevapi.dll) for the
// simulated notebook: CLSID_MMDeviceEnumerator with the playback endpoints of
// the endpoint store (audio_store.h), their master volume and mute. Capture
// has no endpoints. Only the members the suite calls do anything; the others
// answer E_NOTIMPL.
//
// Callbacks are called from the store watcher's thread, under one lock that
// registration and unregistration take as well: once an unregistration has
// returned, the callback is not called again. The lock is a Win32 mutex, so
// that an unregistration while the process ends does not wait for a thread
// that was stopped in a callback (the mutex is then abandoned, not held).
#include "audio_store.h"

#include <ovel/class_factory.h>
#include <ovel/com_sink.h>

#include <simwatch/watcher.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr CLSID kMMDeviceEnumerator = {0xbcde0395, 0xe52f, 0x467c, {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};

// Handed to the class factory only; the answer of DllCanUnloadNow does not depend on it.
LONG g_locks = 0;

// ---- Registered callbacks and the change watch ------------------------------

struct EndpointState {
    float level = 0.0f;
    bool muted = false;
    // Levels are compared exactly, with no tolerance: they are stored bit for bit, so an unchanged
    // level reads back equal and the smallest real change is still reported.
    bool operator!=(const EndpointState& o) const { return level != o.level || muted != o.muted; }
};

EndpointState ReadState(const std::wstring& id) { return {audiosim::Level(id), audiosim::Muted(id)}; }

// Owns the mutex for one scope. A Win32 mutex may be taken again by the thread that has it, so a
// callback run by Check can register or unregister without blocking itself. The wait result is not
// examined because an abandoned mutex is granted to the waiter too.
class Hold {
public:
    explicit Hold(HANDLE mutex) : mutex_(mutex) { ::WaitForSingleObject(mutex_, INFINITE); }
    ~Hold() { ::ReleaseMutex(mutex_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    HANDLE mutex_;
};

// Holds the process's registrations and the state last reported to them. Registering records a
// starting state; the watcher's thread then runs Check, which compares the store with that record
// and calls whoever is registered. The members are touched only with lock_ held, and StartWatch,
// Registered and the lists rely on their callers for that.
class Callbacks {
public:
    void AddVolume(const std::wstring& id, IAudioEndpointVolumeCallback* callback) {
        Hold hold(lock_);
        StartWatch();
        // This reference belongs to the list entry and is given back by RemoveVolume, so the
        // callback stays alive while it is registered.
        callback->AddRef();
        // What a callback of this endpoint learns of is what changes from now.
        if (std::none_of(volume_.begin(), volume_.end(), [&](const auto& entry) { return entry.first == id; }))
            seen_[id] = ReadState(id);
        // The same pair may be added twice; it is then notified twice per change and needs two
        // removals, since RemoveVolume erases one entry at a time.
        volume_.emplace_back(id, callback);
        audiosim::AddToCount(audiosim::kVolumeCallbacks, 1);
    }
    bool RemoveVolume(const std::wstring& id, IAudioEndpointVolumeCallback* callback) {
        Hold hold(lock_);
        auto found = std::find(volume_.begin(), volume_.end(), std::make_pair(id, callback));
        if (found == volume_.end()) return false;
        volume_.erase(found);
        audiosim::AddToCount(audiosim::kVolumeCallbacks, -1);
        // Released only after the entry is gone, so the list does not hold a pointer whose last
        // reference has been dropped.
        callback->Release();
        return true;
    }
    void AddClient(IMMNotificationClient* client) {
        Hold hold(lock_);
        StartWatch();
        client->AddRef();
        // Only the first client sets the starting point. With others registered, a new default may
        // still be waiting for Check, and overwriting default_ would hide that change from them.
        if (clients_.empty()) default_ = audiosim::DefaultEndpoint();
        clients_.push_back(client);
        audiosim::AddToCount(audiosim::kDeviceCallbacks, 1);
    }
    bool RemoveClient(IMMNotificationClient* client) {
        Hold hold(lock_);
        auto found = std::find(clients_.begin(), clients_.end(), client);
        if (found == clients_.end()) return false;
        clients_.erase(found);
        audiosim::AddToCount(audiosim::kDeviceCallbacks, -1);
        client->Release();
        return true;
    }

private:
    void StartWatch() {
        // Never stopped: the process keeps the stand-in loaded (DllCanUnloadNow).
        if (!watcher_) watcher_ = new simwatch::ComponentWatcher(audiosim::kComponent, [this] { Check(); });
    }

    // Calls the callbacks of what changed since the last look. The lists are
    // copied: a callback may register or unregister (same thread, same lock).
    void Check() {
        Hold hold(lock_);
        // Taken first: this check sees every change made before the ask.
        const DWORD asked = audiosim::LookAsked();
        // Ids are copied because a callback may register for another endpoint and so add to seen_;
        // that endpoint is first compared in the next check.
        std::vector<std::wstring> ids;
        for (const auto& entry : seen_) ids.push_back(entry.first);
        for (const std::wstring& id : ids) {
            const EndpointState now = ReadState(id);
            if (!(now != seen_[id])) continue;
            // Stored before the callbacks run. One that unregisters and registers again refreshes
            // this entry, and a write after the calls would put the older state back.
            seen_[id] = now;
            AUDIO_VOLUME_NOTIFICATION_DATA data = {};
            // The store does not record who made a change, so the context is GUID_NULL even for
            // changes made through this process's own setters.
            data.guidEventContext = GUID_NULL;
            data.bMuted = now.muted ? TRUE : FALSE;
            data.fMasterVolume = now.level;
            // One channel, as GetChannelCount reports. The structure has room for exactly one
            // channel volume, so it can live on the stack without extra memory.
            data.nChannels = 1;
            data.afChannelVolumes[0] = now.level;
            const auto listeners = volume_;
            // The copy holds no references. Each entry is therefore looked up in the live list
            // before its call, as an earlier callback may have removed it.
            for (const auto& [endpoint, callback] : listeners)
                if (endpoint == id && Registered(endpoint, callback)) callback->OnNotify(&data);
        }
        const std::wstring now = audiosim::DefaultEndpoint();
        if (now != default_) {
            default_ = now;
            // Losing the default is recorded but not reported. If the default goes from A to none
            // and back to A, and a check runs at each step, clients hear only of the return to A.
            if (!now.empty()) {
                const auto clients = clients_;
                for (IMMNotificationClient* client : clients) {
                    // The store has one default for both roles, so each client gets two calls.
                    // Registration is tested before each: a client that unregisters during its
                    // eConsole call gets no eMultimedia call.
                    for (ERole role : {eConsole, eMultimedia}) {
                        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) break;
                        client->OnDefaultDeviceChanged(eRender, role, now.c_str());
                    }
                }
            }
        }
        // Comes last, so a waiting test knows the callbacks have returned. If the number asked
        // rises from 3 to 4 during this check, 3 is written and 4 is left for the next one. An
        // equal number is not written again: LookDone is part of the watched component, and a
        // write on every check could wake the watch by itself.
        if (asked != audiosim::LookDone()) audiosim::SetLookDone(asked);
    }

    bool Registered(const std::wstring& id, IAudioEndpointVolumeCallback* callback) const {
        return std::find(volume_.begin(), volume_.end(), std::make_pair(id, callback)) != volume_.end();
    }

    HANDLE lock_ = ::CreateMutexW(nullptr, FALSE, nullptr);
    // Each entry owns one reference to its callback.
    std::vector<std::pair<std::wstring, IAudioEndpointVolumeCallback*>> volume_;
    std::vector<IMMNotificationClient*> clients_;
    // Entries stay when an endpoint's last callback goes; the next first registration for that
    // endpoint refreshes them.
    std::map<std::wstring, EndpointState> seen_;
    std::wstring default_;
    simwatch::ComponentWatcher* watcher_ = nullptr;
};

// Never destroyed: callbacks may be unregistered while the process ends.
Callbacks& TheCallbacks() {
    static Callbacks* callbacks = new Callbacks;
    return *callbacks;
}

// Asks the store at each call, so a test can switch a member's failure on and off while clients
// hold their objects.
HRESULT Failure(const wchar_t* member) { return audiosim::Fails(member) ? E_FAIL : S_OK; }

// ---- Objects ----------------------------------------------------------------

template <typename I>
using Object = ovel::ComSink<I>;

// Knows only its endpoint id; level and mute live in the store, so all objects for one id show the
// same values. Registrations are kept by id and callback pointer, not by object: one made here can
// be removed through another object of the same endpoint, and it outlasts this object.
class EndpointVolume final : public Object<IAudioEndpointVolume> {
public:
    explicit EndpointVolume(std::wstring id) : id_(std::move(id)) {}

    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override {
        if (!callback) return E_POINTER;
        if (HRESULT hr = Failure(audiosim::kFailRegisterVolume)) return hr;
        TheCallbacks().AddVolume(id_, callback);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override {
        if (!callback) return E_POINTER;
        return TheCallbacks().RemoveVolume(id_, callback) ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID) override {
        if (HRESULT hr = Failure(audiosim::kFailSetLevel)) return hr;
        // Written as a negation so that NaN, for which both comparisons are false, is refused as
        // well. The bounds 0.0 and 1.0 themselves are accepted.
        if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
        // Only the store is written here. Callbacks in this process learn of the change through
        // the watch, as those of other processes do, so they may run after this method has
        // returned.
        audiosim::SetLevel(id_, level);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override {
        if (!level) return E_POINTER;
        if (HRESULT hr = Failure(audiosim::kFailGetLevel)) return hr;
        *level = audiosim::Level(id_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID) override {
        if (HRESULT hr = Failure(audiosim::kFailSetMute)) return hr;
        audiosim::SetMuted(id_, mute != FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
        if (!mute) return E_POINTER;
        if (HRESULT hr = Failure(audiosim::kFailGetMute)) return hr;
        *mute = audiosim::Muted(id_) ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

private:
    std::wstring id_;
};

class Device final : public Object<IMMDevice> {
public:
    explicit Device(std::wstring id) : id_(std::move(id)) {}

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Failure(audiosim::kFailActivate)) return hr;
        if (!IsEqualIID(iid, __uuidof(IAudioEndpointVolume))) return E_NOINTERFACE;
        *out = static_cast<IAudioEndpointVolume*>(new EndpointVolume(id_));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        if (!id) return E_POINTER;
        *id = nullptr;
        if (HRESULT hr = Failure(audiosim::kFailGetId)) return hr;
        // Counts the terminating null: an id of 4 characters takes 5 * 2 = 10 bytes. The caller
        // frees the block with CoTaskMemFree.
        const std::size_t bytes = (id_.size() + 1) * sizeof(wchar_t);
        *id = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
        if (!*id) return E_OUTOFMEMORY;
        std::copy(id_.c_str(), id_.c_str() + id_.size() + 1, *id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        if (!state) return E_POINTER;
        // Read afresh, so a Device that a client still holds turns to not present once its id
        // leaves the endpoint list.
        const auto ids = audiosim::Endpoints();
        *state = std::find(ids.begin(), ids.end(), id_) != ids.end() ? DEVICE_STATE_ACTIVE : DEVICE_STATE_NOTPRESENT;
        return S_OK;
    }

private:
    std::wstring id_;
};

// A snapshot of the ids taken at enumeration: count and indexes hold steady while the store
// changes. Item may thus return a Device for an endpoint that has since gone, which GetState then
// tells.
class Collection final : public Object<IMMDeviceCollection> {
public:
    explicit Collection(std::vector<std::wstring> ids) : ids_(std::move(ids)) {}

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<UINT>(ids_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
        if (!device) return E_POINTER;
        *device = nullptr;
        if (index >= ids_.size()) return E_INVALIDARG;
        *device = new Device(ids_[index]);
        return S_OK;
    }

private:
    std::vector<std::wstring> ids_;
};

class Enumerator final : public Object<IMMDeviceEnumerator> {
public:
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD states, IMMDeviceCollection** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Failure(audiosim::kFailEnumerate)) return hr;
        std::vector<std::wstring> ids;
        // Capture, or a state mask without the active bit, gives an empty collection and S_OK, not
        // an error.
        if ((flow == eRender || flow == eAll) && (states & DEVICE_STATE_ACTIVE)) ids = audiosim::Endpoints();
        *out = new Collection(std::move(ids));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole, IMMDevice** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Failure(audiosim::kFailDefault)) return hr;
        const std::wstring id = audiosim::DefaultEndpoint();
        // The role is ignored, as one default serves them all. Flow must be exactly eRender here;
        // eAll, which EnumAudioEndpoints accepts, finds nothing.
        if (flow != eRender || id.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        *out = new Device(id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!id) return E_POINTER;
        const auto ids = audiosim::Endpoints();
        // The id must match a listed one exactly, including case.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        *out = new Device(id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        if (!client) return E_POINTER;
        if (HRESULT hr = Failure(audiosim::kFailRegisterClient)) return hr;
        TheCallbacks().AddClient(client);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        if (!client) return E_POINTER;
        return TheCallbacks().RemoveClient(client) ? S_OK : E_INVALIDARG;
    }
};

// Answers as though the class were not registered, unlike the E_FAIL of the other switches.
HRESULT BeforeCreate() { return audiosim::Fails(audiosim::kFailCreate) ? REGDB_E_CLASSNOTREG : S_OK; }

ovel::ClassFactory<Enumerator>& Factory() {
    static ovel::ClassFactory<Enumerator> factory(g_locks, &BeforeCreate);
    return factory;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return Factory().GetClassObject(clsid, kMMDeviceEnumerator, iid, out);
}

// The change watch's thread runs code of this file until the process ends.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }
