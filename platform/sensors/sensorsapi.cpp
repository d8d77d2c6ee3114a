// Stand-in of Windows' Sensor API server (sensorsapi.dll): an in-process COM
// server of the sensor manager class, registered in the test prefix, with
// the simulated notebook's ambient-light sensors and 3-D accelerometers.
// Sinks set on the manager and on sensors get the events of changes made to
// the state from anywhere (a watcher thread compares the state with what it
// last reported): sensors entering and leaving, state and data changes.
//
// Simulated notebook component "Sensors" (DWORDs unless said):
//   AmbientLight       number of ambient-light sensors (1)
//   Als<n>.State       SensorState (0, ready)
//   Als<n>.Lux         illuminance in lux (300)
//   Accelerometer      number of 3-D accelerometers (0)
//   Acc<n>.State       SensorState (0, ready)
//   Acc<n>.X, .Y, .Z   strings: acceleration in g, a decimal number
//   Acc<n>.G           string "x y z": the three at once (one report, as a
//                      device gives them); when present, .X, .Y and .Z are
//                      not read
//                      (0, -1, 0: upright)
//   Acc<n>.ReportInterval  written: the last report interval set (ms)
//   Acc<n>.Reports     written: data events delivered so far (the sink has
//                      returned from each)
//   Fail.<method>      non-zero: that method fails with this HRESULT; methods:
//                      CreateInstance, GetSensorsByType, SetEventSink (of the
//                      manager), GetData
//   Fail.ReportInterval  non-zero: SetProperties answers S_FALSE with this
//                      error for the report interval
// n counts from 0; ambient-light sensor n has the ID
// {9a4e33c1-7d52-4c8b-a1f6-0000000000<n>}, accelerometer n
// {9a4e33c2-7d52-4c8b-a1f6-0000000000<n>}.
#include <windows.h>
#include <oleauto.h>
#include <propidl.h>

#include <initguid.h>
#include <portabledevicetypes.h>
#include <sensors.h>
#include <sensorsapi.h>

#include <ovel/class_factory.h>
#include <ovel/com_sink.h>
#include <simnb/state.h>
#include <simwatch/watcher.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <cwchar>

namespace {

constexpr wchar_t kComponent[] = L"Sensors";

// Counts the living Object instances, kept by that class's constructor and destructor.
// DllCanUnloadNow refuses to unload while it is above zero.
LONG g_objects = 0;
LONG g_locks = 0;
// Held while an event sink is called; setting a sink waits for calls in
// progress (recursive: a sink may call back into the sensor).
std::recursive_mutex g_dispatch_lock;

// Gives the DWORD under "Fail.<method>" as an HRESULT. An absent value reads as 0, which is S_OK,
// so callers go on as normal. Any non-zero value makes them return early, a success code such as 1
// (S_FALSE) included.
HRESULT Injected(const wchar_t* method) {
    return static_cast<HRESULT>(simnb::GetDword(kComponent, std::wstring(L"Fail.") + method, 0));
}

// kLight and kMotion also index EventSource::last_, and kKinds is its size, so the values must
// stay 0 and 1 without a gap.
enum Kind { kLight = 0, kMotion = 1, kKinds = 2 };

// Builds the name of one item of one sensor: (kMotion, 0, L"Reports") gives "Acc0.Reports".
std::wstring SensorValue(Kind kind, ULONG index, const wchar_t* item) {
    return (kind == kLight ? L"Als" : L"Acc") + std::to_wstring(index) + L"." + item;
}

// One reading serves both kinds. Read fills only the fields of the sensor's own kind and leaves
// the others at these defaults, which lets SameData compare all the fields without knowing the
// kind.
struct SensorReading {
    SensorState state = SENSOR_STATE_READY;
    DWORD lux = 300;
    double g[3] = {0, -1, 0};
};

// The count is read from the state at each call and not cached, so sensors can come and go while
// objects for them are alive.
ULONG SensorCount(Kind kind) {
    return kind == kLight ? simnb::GetDword(kComponent, L"AmbientLight", 1)
                          : simnb::GetDword(kComponent, L"Accelerometer", 0);
}

// The fallback stands in only for an absent value. Text that is present but holds no number gives
// 0, as wcstod does, even for Y, whose fallback is -1.
double ReadG(ULONG index, const wchar_t* axis, double fallback) {
    const std::optional<std::wstring> text = simnb::GetString(kComponent, SensorValue(kMotion, index, axis));
    return text ? std::wcstod(text->c_str(), nullptr) : fallback;
}

SensorReading Read(Kind kind, ULONG index) {
    SensorReading r;
    r.state = static_cast<SensorState>(
        simnb::GetDword(kComponent, SensorValue(kind, index, L"State"), SENSOR_STATE_READY));
    if (kind == kLight) {
        r.lux = simnb::GetDword(kComponent, SensorValue(kind, index, L"Lux"), 300);
    } else if (const std::optional<std::wstring> all = simnb::GetString(kComponent, SensorValue(kMotion, index, L"G"))) {
        // wcstod skips leading spaces and leaves end behind the number it read, so "0.5 -0.25
        // 0.75" is consumed in three rounds.
        const wchar_t* at = all->c_str();
        for (double& g : r.g) {
            wchar_t* end = nullptr;
            const double value = std::wcstod(at, &end);
            // Nothing was parsed: the text has ended or the next piece is not a number. The axes
            // not yet reached keep the defaults of SensorReading, so "0.5" gives 0.5, -1, 0.
            if (end == at) break;
            g = value;
            at = end;
        }
    } else {
        r.g[0] = ReadG(index, L"X", 0);
        r.g[1] = ReadG(index, L"Y", -1);
        r.g[2] = ReadG(index, L"Z", 0);
    }
    return r;
}

// Leaves the state out on purpose, as EventSource::Check compares that by itself. The comparison
// is exact: the smallest change of an axis counts as new data.
bool SameData(const SensorReading& a, const SensorReading& b) {
    return a.lux == b.lux && a.g[0] == b.g[0] && a.g[1] == b.g[1] && a.g[2] == b.g[2];
}

SENSOR_ID SensorId(Kind kind, ULONG index) {
    SENSOR_ID id = {kind == kLight ? 0x9a4e33c1u : 0x9a4e33c2u, 0x7d52, 0x4c8b,
                    {0xa1, 0xf6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    // The low 16 bits of the index go into the last two bytes, high byte first: index 1 ends in 00
    // 01, index 258 in 01 02. IDs are therefore distinct for up to 65536 sensors of a kind.
    id.Data4[7] = static_cast<BYTE>(index & 0xFF);
    id.Data4[6] = static_cast<BYTE>((index >> 8) & 0xFF);
    return id;
}

struct Where {
    Kind kind;
    ULONG index;
};

// Finds the sensor by building the ID of each one now present and comparing. An ID whose index has
// fallen out of the count is not found, even if an object for that sensor still exists.
std::optional<Where> IndexOf(const SENSOR_ID& id) {
    for (Kind kind : {kLight, kMotion}) {
        const ULONG count = SensorCount(kind);
        for (ULONG i = 0; i < count; ++i)
            if (IsEqualGUID(SensorId(kind, i), id)) return Where{kind, i};
    }
    return std::nullopt;
}

// In the order of SensorReading::g, so the position of a key here is the index of its axis there.
const PROPERTYKEY* const kAxisKeys[3] = {&SENSOR_DATA_TYPE_ACCELERATION_X_G, &SENSOR_DATA_TYPE_ACCELERATION_Y_G,
                                         &SENSOR_DATA_TYPE_ACCELERATION_Z_G};

// Answer of a Sensor object whose sensor has left, while kNotFound is for lookups that match
// nothing.
const HRESULT kGone = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
const HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// A sink counted among the module's live objects.
template <typename Base>
class Object : public ovel::ComSink<Base> {
public:
    // Interlocked, because objects are made and released on the watcher thread as well as on the
    // callers' threads.
    Object() { ::InterlockedIncrement(&g_objects); }
    ~Object() override { ::InterlockedDecrement(&g_objects); }
};

// A snapshot: the reading and the time (UTC) are copied when the report is made, so later changes
// of the state do not show in a report already handed out.
class DataReport final : public Object<ISensorDataReport> {
public:
    DataReport(Kind kind, const SensorReading& reading) : kind_(kind), reading_(reading) { ::GetSystemTime(&time_); }
    HRESULT STDMETHODCALLTYPE GetTimestamp(SYSTEMTIME* t) override {
        if (!t) return E_POINTER;
        *t = time_;
        return S_OK;
    }
    // The value is initialised before the key is looked at, so on kNotFound the caller holds an
    // empty PROPVARIANT that can be cleared as usual. Accelerations come as VT_R8 and illuminance
    // as VT_R4; callers check the type.
    HRESULT STDMETHODCALLTYPE GetSensorValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        if (!value) return E_POINTER;
        ::PropVariantInit(value);
        if (kind_ == kMotion) {
            for (int axis = 0; axis < 3; ++axis) {
                if (!IsEqualPropertyKey(key, *kAxisKeys[axis])) continue;
                value->vt = VT_R8;
                value->dblVal = reading_.g[axis];
                return S_OK;
            }
            return kNotFound;
        }
        if (!IsEqualPropertyKey(key, SENSOR_DATA_TYPE_LIGHT_LEVEL_LUX)) return kNotFound;
        value->vt = VT_R4;
        // A float holds whole numbers exactly only up to 16777216; a larger lux value may be
        // rounded.
        value->fltVal = static_cast<float>(reading_.lux);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSensorValues(IPortableDeviceKeyCollection*, IPortableDeviceValues**) override {
        return E_NOTIMPL;
    }

private:
    Kind kind_;
    SensorReading reading_;
    SYSTEMTIME time_{};
};

class Sensor;
class Manager;
// Guards the two sets below. It is not recursive, and the constructors and destructors of Sensor
// and Manager take it, so it must not be held while an object is made, released or told of an
// event.
std::mutex g_live_lock;
std::set<Sensor*> g_sensors;    // every live sensor object
std::set<Manager*> g_managers;  // every live manager object
void StartWatcher();

// Stands for a sensor by kind and index and keeps no reading, so each query sees the current
// state. Several objects can stand for the same sensor, each with a sink of its own; EventSource
// finds them through g_sensors.
class Sensor final : public Object<ISensor> {
public:
    Sensor(Kind kind, ULONG index) : kind_(kind), index_(index) {
        std::lock_guard<std::mutex> lock(g_live_lock);
        g_sensors.insert(this);
    }
    ~Sensor() override {
        {
            std::lock_guard<std::mutex> lock(g_live_lock);
            g_sensors.erase(this);
        }
        // Done after the live lock is dropped: releasing the sink runs the client's code, which
        // may in turn release another Sensor and need that lock.
        if (sink_) sink_->Release();
    }
    [[nodiscard]] Kind SensorKind() const { return kind_; }
    [[nodiscard]] ULONG Index() const { return index_; }

    // Calls the sink, if any, with the dispatch lock held.
    template <typename F>
    void Tell(F&& call) {
        // SetEventSink swaps sink_ under the same lock, so another thread cannot replace or
        // release the sink until call returns.
        std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
        if (sink_) call(sink_);
    }

    HRESULT STDMETHODCALLTYPE GetID(SENSOR_ID* id) override {
        if (!id) return E_POINTER;
        *id = SensorId(kind_, index_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(SENSOR_CATEGORY_ID* c) override {
        if (!c) return E_POINTER;
        *c = kind_ == kLight ? SENSOR_CATEGORY_LIGHT : SENSOR_CATEGORY_MOTION;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetType(SENSOR_TYPE_ID* t) override {
        if (!t) return E_POINTER;
        *t = kind_ == kLight ? SENSOR_TYPE_AMBIENT_LIGHT : SENSOR_TYPE_ACCELEROMETER_3D;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFriendlyName(BSTR* name) override {
        if (!name) return E_POINTER;
        *name = ::SysAllocString(
            ((kind_ == kLight ? L"Simulated Ambient Light Sensor " : L"Simulated Accelerometer ") +
             std::to_wstring(index_))
                .c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProperties(IPortableDeviceKeyCollection*, IPortableDeviceValues**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSupportedDataFields(IPortableDeviceKeyCollection**) override { return E_NOTIMPL; }
    // The report interval is the one property taken; the results hold its
    // outcome (S_FALSE when it was refused).
    HRESULT STDMETHODCALLTYPE SetProperties(IPortableDeviceValues* values, IPortableDeviceValues** results) override {
        if (!values) return E_POINTER;
        if (results) *results = nullptr;
        ULONG interval = 0;
        // Other properties in values are passed over without an error; only a missing report
        // interval makes the call fail.
        if (FAILED(values->GetUnsignedIntegerValue(SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, &interval)))
            return E_INVALIDARG;
        // A refused interval is not written to the state, so the ReportInterval item keeps the
        // last accepted one.
        const HRESULT refused = Injected(L"ReportInterval");
        if (!refused) simnb::SetDword(kComponent, SensorValue(kind_, index_, L"ReportInterval"), interval);
        IPortableDeviceValues* outcome = nullptr;
        // Without a results object the call still succeeds: *results stays null and only the
        // return value tells whether the interval was taken.
        if (SUCCEEDED(::CoCreateInstance(CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&outcome)))) {
            outcome->SetErrorValue(SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, refused ? refused : S_OK);
            // The one reference to outcome passes to the caller, or is dropped here when the
            // caller did not ask for results.
            if (results)
                *results = outcome;
            else
                outcome->Release();
        }
        return refused ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SupportsDataField(REFPROPERTYKEY key, VARIANT_BOOL* supported) override {
        if (!supported) return E_POINTER;
        bool known = kind_ == kLight && IsEqualPropertyKey(key, SENSOR_DATA_TYPE_LIGHT_LEVEL_LUX);
        for (const PROPERTYKEY* axis : kAxisKeys) known = known || (kind_ == kMotion && IsEqualPropertyKey(key, *axis));
        *supported = known ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(SensorState* state) override {
        if (!state) return E_POINTER;
        // The object can outlive its sensor. If AmbientLight drops from 2 to 1, the object with
        // index 1 answers kGone from then on, and works again once the count is back at 2.
        if (index_ >= SensorCount(kind_)) return kGone;
        *state = Read(kind_, index_).state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetData(ISensorDataReport** report) override {
        if (!report) return E_POINTER;
        *report = nullptr;
        // The order settles which error wins: the injected one, then a sensor that is gone, then
        // one that is not ready. *report is already null for all three.
        if (HRESULT hr = Injected(L"GetData")) return hr;
        if (index_ >= SensorCount(kind_)) return kGone;
        SensorReading r = Read(kind_, index_);
        if (r.state != SENSOR_STATE_READY) return HRESULT_FROM_WIN32(ERROR_NO_DATA);
        *report = new DataReport(kind_, r);
        return S_OK;
    }
    // Only the data event is answered with VARIANT_TRUE. State changes and leaving are passed to
    // the sink without having to be asked for.
    HRESULT STDMETHODCALLTYPE SupportsEvent(REFGUID event, VARIANT_BOOL* supported) override {
        if (!supported) return E_POINTER;
        *supported = IsEqualGUID(event, SENSOR_EVENT_DATA_UPDATED) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventInterest(GUID**, ULONG*) override { return E_NOTIMPL; }
    // The list is accepted and ignored; a sink gets its events whatever interest was set.
    HRESULT STDMETHODCALLTYPE SetEventInterest(GUID*, ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorEvents* sink) override {
        {
            // Waits for a sink call in progress on another thread, so once SetEventSink(nullptr)
            // has returned, the old sink is not called from that thread any more. A sink may also
            // call this from inside its own event, since the lock is recursive.
            std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
            // The new sink is referenced before the old one is released, so setting the same sink
            // again cannot drop its last reference.
            if (sink) sink->AddRef();
            if (sink_) sink_->Release();
            sink_ = sink;
        }
        // The first start takes the snapshot that later readings are compared with. Doing it
        // before returning means that a change made after this call differs from the snapshot and
        // is reported.
        if (sink) StartWatcher();
        return S_OK;
    }

private:
    Kind kind_;
    ULONG index_;
    ISensorEvents* sink_ = nullptr;
};

// Holds one reference for each item. The list is filled once by Manager::ListSensors and does not
// follow later changes of the sensor count.
class Collection final : public Object<ISensorCollection> {
public:
    ~Collection() override { Clear(); }
    HRESULT STDMETHODCALLTYPE GetAt(ULONG index, ISensor** sensor) override {
        if (!sensor) return E_POINTER;
        // *sensor is not written for an index out of range, so callers should start with a null
        // pointer.
        if (index >= items_.size()) return E_INVALIDARG;
        *sensor = items_[index];
        (*sensor)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCount(ULONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<ULONG>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Add(ISensor* sensor) override {
        if (!sensor) return E_POINTER;
        sensor->AddRef();
        items_.push_back(sensor);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Remove(ISensor* sensor) override {
        // Matches by pointer and takes out the first match only: a sensor added twice is still
        // there once afterwards.
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (*it == sensor) {
                (*it)->Release();
                items_.erase(it);
                return S_OK;
            }
        }
        return kNotFound;
    }
    HRESULT STDMETHODCALLTYPE RemoveByID(REFSENSOR_ID id) override {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            // Asks each item for its ID instead of using SensorId, because Add accepts any
            // ISensor.
            SENSOR_ID got{};
            if (SUCCEEDED((*it)->GetID(&got)) && IsEqualGUID(got, id)) {
                (*it)->Release();
                items_.erase(it);
                return S_OK;
            }
        }
        return kNotFound;
    }
    HRESULT STDMETHODCALLTYPE Clear() override {
        for (ISensor* s : items_) s->Release();
        items_.clear();
        return S_OK;
    }

private:
    std::vector<ISensor*> items_;
};

// The entry point for clients: it lists sensors from the current state and tells its sink of those
// that arrive later. Like Sensor, it enters itself in a set of live objects so that the watcher
// thread can find it.
class Manager final : public Object<ISensorManager> {
public:
    Manager() {
        std::lock_guard<std::mutex> lock(g_live_lock);
        g_managers.insert(this);
    }
    ~Manager() override {
        {
            std::lock_guard<std::mutex> lock(g_live_lock);
            g_managers.erase(this);
        }
        if (sink_) sink_->Release();
    }

    template <typename F>
    void Tell(F&& call) {
        std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
        if (sink_) call(sink_);
    }

    HRESULT STDMETHODCALLTYPE GetSensorsByCategory(REFSENSOR_CATEGORY_ID category, ISensorCollection** found) override {
        if (IsEqualGUID(category, SENSOR_CATEGORY_LIGHT)) return ListSensors(kLight, found);
        if (IsEqualGUID(category, SENSOR_CATEGORY_MOTION)) return ListSensors(kMotion, found);
        if (IsEqualGUID(category, SENSOR_CATEGORY_ALL)) return ListSensors(kLight, found);
        if (found) *found = nullptr;
        return kNotFound;
    }
    HRESULT STDMETHODCALLTYPE GetSensorsByType(REFSENSOR_TYPE_ID type, ISensorCollection** found) override {
        // Cleared before the injected failure is looked at, so the caller never sees a stale
        // pointer beside an error.
        if (found) *found = nullptr;
        if (HRESULT hr = Injected(L"GetSensorsByType")) return hr;
        if (IsEqualGUID(type, SENSOR_TYPE_AMBIENT_LIGHT)) return ListSensors(kLight, found);
        if (IsEqualGUID(type, SENSOR_TYPE_ACCELEROMETER_3D)) return ListSensors(kMotion, found);
        return kNotFound;
    }
    HRESULT STDMETHODCALLTYPE GetSensorByID(REFSENSOR_ID id, ISensor** sensor) override {
        if (!sensor) return E_POINTER;
        *sensor = nullptr;
        auto where = IndexOf(id);
        if (!where) return kNotFound;
        *sensor = new Sensor(where->kind, where->index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetEventSink(ISensorManagerEvents* sink) override {
        // An injected failure returns before anything changes: the sink set earlier stays in
        // place.
        if (HRESULT hr = Injected(L"SetEventSink")) return hr;
        {
            std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
            if (sink) sink->AddRef();
            if (sink_) sink_->Release();
            sink_ = sink;
        }
        if (sink) StartWatcher();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestPermissions(HWND, ISensorCollection*, WINBOOL) override { return S_OK; }

private:
    static HRESULT ListSensors(Kind kind, ISensorCollection** found) {
        if (!found) return E_POINTER;
        *found = nullptr;
        ULONG count = SensorCount(kind);
        // No sensors is an error here, not an empty collection.
        if (count == 0) return kNotFound;
        auto* c = new Collection();
        for (ULONG i = 0; i < count; ++i) {
            auto* s = new Sensor(kind, i);
            c->Add(s);
            // Add took a reference of its own, so dropping the one from new leaves the collection
            // as sole owner of the sensor.
            s->Release();
        }
        *found = c;
        return S_OK;
    }

    ISensorManagerEvents* sink_ = nullptr;
};

// ---- Events ----

// References to the live objects that satisfy pred, taken under the live lock.
template <typename T, typename Pred>
std::vector<T*> Referenced(const std::set<T*>& live, Pred pred) {
    std::lock_guard<std::mutex> lock(g_live_lock);
    std::vector<T*> out;
    for (T* o : live)
        if (pred(o)) {
            // The caller gets this reference and must release it. It lets Check call sinks after
            // the live lock is dropped, when they are free to make or release sensors.
            o->AddRef();
            out.push_back(o);
        }
    return out;
}

// Turns changes of the state into sink calls. The watcher calls Check, which takes a new snapshot
// of each kind, compares it with the last one and tells the sinks of the objects concerned.
// Objects are looked up anew for each event, so one made after the watcher started is found as
// well.
class EventSource {
public:
    EventSource() : last_{Snapshot(kLight), Snapshot(kMotion)}, watcher_(kComponent, [this] { Check(); }) {}

private:
    // The length of the result carries the sensor count, so Check sees sensors enter and leave by
    // comparing two lengths.
    static std::vector<SensorReading> Snapshot(Kind kind) {
        std::vector<SensorReading> out;
        ULONG count = SensorCount(kind);
        for (ULONG i = 0; i < count; ++i) out.push_back(Read(kind, i));
        return out;
    }

    void Check() {
        for (Kind kind : {kLight, kMotion}) Check(kind);
    }

    // Splits the indexes in three: those only in last have left, those only in now have entered,
    // and those in both are compared. With 3 sensors before and 1 now, indexes 1 and 2 leave and
    // index 0 is compared; the loop for new sensors does not run.
    void Check(Kind kind) {
        std::vector<SensorReading> now = Snapshot(kind);
        std::vector<SensorReading>& last = last_[kind];
        // Matches on kind and index, so every object standing for sensor i is told, not just the
        // first.
        auto of = [kind](ULONG i) { return [kind, i](Sensor* s) { return s->SensorKind() == kind && s->Index() == i; }; };
        for (ULONG i = static_cast<ULONG>(now.size()); i < last.size(); ++i) {
            SENSOR_ID id = SensorId(kind, i);
            for (Sensor* s : Referenced(g_sensors, of(i))) {
                s->Tell([&](ISensorEvents* sink) { sink->OnLeave(id); });
                s->Release();
            }
        }
        for (ULONG i = static_cast<ULONG>(last.size()); i < now.size(); ++i) {
            for (Manager* m : Referenced(g_managers, [](Manager*) { return true; })) {
                // Each manager gets a Sensor object of its own. Its constructor takes the live
                // lock, which works because Referenced has already let go of it.
                auto* sensor = new Sensor(kind, i);
                m->Tell([&](ISensorManagerEvents* sink) { sink->OnSensorEnter(sensor, now[i].state); });
                sensor->Release();
                m->Release();
            }
        }
        for (ULONG i = 0; i < now.size() && i < last.size(); ++i) {
            bool state_changed = now[i].state != last[i].state;
            // A change of the data counts only while the sensor is ready, and a change of state
            // wins over it. If the lux value goes from 300 to 42 while the sensor is not
            // available, no data event follows; when it becomes ready the sink hears of the state
            // alone and can fetch the 42 with GetData.
            bool data_changed = now[i].state == SENSOR_STATE_READY && !SameData(now[i], last[i]);
            if (!state_changed && !data_changed) continue;
            for (Sensor* s : Referenced(g_sensors, of(i))) {
                if (state_changed) s->Tell([&](ISensorEvents* sink) { sink->OnStateChanged(s, now[i].state); });
                if (data_changed && !state_changed) {
                    auto* report = new DataReport(kind, now[i]);
                    s->Tell([&](ISensorEvents* sink) { sink->OnDataUpdated(s, report); });
                    // Drops the watcher's reference; a sink that wants the report after
                    // OnDataUpdated must add its own.
                    report->Release();
                }
                s->Release();
            }
            // Counted once for each change, not for each sink, and after the loop, so whoever sees
            // the number rise knows that the sinks have returned. Reports lies in the watched
            // component but is no part of SensorReading, so this write is not itself reported as a
            // change.
            if (data_changed && !state_changed && kind == kMotion) {
                const std::wstring reports = SensorValue(kind, i, L"Reports");
                simnb::SetDword(kComponent, reports, simnb::GetDword(kComponent, reports, 0) + 1);
            }
        }
        // Keeps the snapshot that was compared, not a fresh one, so a change made while sinks were
        // being called is found by the next Check.
        last = std::move(now);
    }

    std::vector<SensorReading> last_[kKinds];  // touched by the watcher thread only
    // Must stay declared after last_: members are built in this order, and the watcher may call
    // Check as soon as it exists.
    simwatch::ComponentWatcher watcher_;
};

// Set once and not cleared again, which makes DllCanUnloadNow answer S_FALSE for the rest of the
// process.
bool g_watching = false;

// Called for each non-null sink. The static local is initialised once even if two threads arrive
// together, so all the sinks share one EventSource.
void StartWatcher() {
    // Lives until the process ends; the library stays loaded from then on.
    static EventSource* source = new EventSource();
    (void)source;
    g_watching = true;
}

// The failure is given as a callable, so Fail.CreateInstance is read when the factory asks and not
// when the library loads.
ovel::ClassFactory<Manager> g_factory(g_locks, [] { return Injected(L"CreateInstance"); });

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return g_factory.GetClassObject(clsid, CLSID_SensorManager, iid, out);
}

// Once the event watcher runs, its thread keeps the library loaded.
HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 && !g_watching ? S_OK : S_FALSE; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Nothing is kept per thread, so the notices of threads starting and ending are turned off.
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // extern "C"
