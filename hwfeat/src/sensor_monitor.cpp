// The Sensor API's identities are defined in this unit.
#include <windows.h>
#include <initguid.h>
#include <sensors.h>
#include <sensorsapi.h>

#include "sensor_monitor.h"

#include "app.h"

#include <ovel/trace.h>

#include <objbase.h>

#include <vector>

namespace hwfeat {

// This text is the key of both sensor maps, so each lookup has to form it here to match.
std::wstring SensorIdText(const SENSOR_ID& id) {
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    return text;
}

namespace {

std::wstring IdOf(ISensor* sensor) {
    SENSOR_ID id{};
    // An empty text means that the ID could not be read; AddSensor refuses such a sensor.
    if (FAILED(sensor->GetID(&id))) return {};
    return SensorIdText(id);
}

// The report's illuminance in lux; -1 when it has none.
float LuxOf(ISensorDataReport* report) {
    PROPVARIANT value;
    ::PropVariantInit(&value);
    // The start value stays when the report is null, lacks the field or holds a type other than
    // float or double, and Recount then leaves the sensor out.
    float lux = -1.0f;
    if (report && SUCCEEDED(report->GetSensorValue(SENSOR_DATA_TYPE_LIGHT_LEVEL_LUX, &value))) {
        if (value.vt == VT_R4) lux = value.fltVal;
        else if (value.vt == VT_R8) lux = static_cast<float>(value.dblVal);
    }
    ::PropVariantClear(&value);
    return lux;
}

}  // namespace

// ---- Sensor sink ----

HRESULT CAmbientLightAwareSensorEvents::OnStateChanged(ISensor* sensor, SensorState state) {
    if (!sensor) return E_POINTER;
    if (state == SENSOR_STATE_READY) {
        ReadSensor(sensor);
    } else {
        // The sensor is still present but not ready, so its entry stays with -1 instead of being
        // erased. A later ready state or data report overwrites it.
        StoreLux(IdOf(sensor), -1.0f);
        Recount();
    }
    return S_OK;
}

HRESULT CAmbientLightAwareSensorEvents::OnDataUpdated(ISensor* sensor, ISensorDataReport* report) {
    if (!sensor || !report) return E_POINTER;
    // A report without illuminance replaces an earlier good reading with -1, so the sensor stops
    // counting until a usable report arrives.
    StoreLux(IdOf(sensor), LuxOf(report));
    Recount();
    return S_OK;
}

HRESULT CAmbientLightAwareSensorEvents::OnEvent(ISensor*, REFGUID, IPortableDeviceValues*) { return E_NOTIMPL; }

HRESULT CAmbientLightAwareSensorEvents::OnLeave(REFSENSOR_ID id) {
    // Both maps drop the sensor before the recount. The owner's reference goes first, if the owner
    // is still attached, then the reading, so the new count no longer includes it.
    std::wstring key = SensorIdText(id);
    if (owner_) owner_->RemoveSensor(key);
    RemoveLux(key);
    Recount();
    return S_OK;
}

void CAmbientLightAwareSensorEvents::ReadSensor(ISensor* sensor) {
    ISensorDataReport* report = nullptr;
    // A failed request is stored as -1 too, which keeps an outdated reading from being counted.
    float lux = -1.0f;
    if (SUCCEEDED(sensor->GetData(&report)) && report) {
        lux = LuxOf(report);
        report->Release();
    }
    StoreLux(IdOf(sensor), lux);
    Recount();
}

void CAmbientLightAwareSensorEvents::StoreLux(const std::wstring& id, float lux) {
    std::lock_guard<std::mutex> lock(lock_);
    lux_[id] = lux;
}

void CAmbientLightAwareSensorEvents::RemoveLux(const std::wstring& id) {
    std::lock_guard<std::mutex> lock(lock_);
    lux_.erase(id);
}

int CAmbientLightAwareSensorEvents::Recount() {
    int count = 0;
    {
        // The lock covers the count and the cached result together, and is released before the
        // trace call. Readings of 0, 12.5 and -1 give 2, since total darkness is a valid reading.
        std::lock_guard<std::mutex> lock(lock_);
        for (const auto& [id, lux] : lux_)
            if (lux >= 0.0f) ++count;
        valid_ = count;
    }
    ovel::Trace(L"updateLux");
    return count;
}

int CAmbientLightAwareSensorEvents::ValidCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return valid_;
}

// ---- Manager sink ----

CAmbientLightAwareSensorManagerEvents::CAmbientLightAwareSensorManagerEvents()
    : sensor_sink_(new CAmbientLightAwareSensorEvents(this)) {}

CAmbientLightAwareSensorManagerEvents::~CAmbientLightAwareSensorManagerEvents() {
    // Sensors may still hold the sink after this object is gone. Detaching clears its back pointer
    // first, so a late OnLeave does not call into a destroyed owner.
    sensor_sink_->Detach();
    sensor_sink_->Release();
}

HRESULT CAmbientLightAwareSensorManagerEvents::OnSensorEnter(ISensor* sensor, SensorState state) {
    if (!sensor) return E_POINTER;
    SENSOR_TYPE_ID type{};
    // Arrivals of other sensor types are ignored but still answered with S_OK.
    if (SUCCEEDED(sensor->GetType(&type)) && IsEqualGUID(type, SENSOR_TYPE_AMBIENT_LIGHT)) {
        AddSensor(sensor);
        if (state == SENSOR_STATE_READY) sensor_sink_->ReadSensor(sensor);
    }
    return S_OK;
}

void CAmbientLightAwareSensorManagerEvents::Initialize() {
    if (FAILED(::CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ISensorManager),
                                  reinterpret_cast<void**>(&manager_))))
        return;
    // The sink is set before the sensors are listed, so one that arrives in between is not missed.
    // If it is also in the list, AddSensor replaces the entry under the same ID.
    if (FAILED(manager_->SetEventSink(this))) return;
    ISensorCollection* sensors = nullptr;
    if (FAILED(manager_->GetSensorsByType(SENSOR_TYPE_AMBIENT_LIGHT, &sensors)) || !sensors) return;
    ULONG count = 0;
    if (SUCCEEDED(sensors->GetCount(&count))) {
        for (ULONG i = 0; i < count; ++i) {
            ISensor* sensor = nullptr;
            if (FAILED(sensors->GetAt(i, &sensor)) || !sensor) break;
            HRESULT added = AddSensor(sensor);
            // The first reading is fetched here because events report only later changes.
            if (SUCCEEDED(added)) sensor_sink_->ReadSensor(sensor);
            sensor->Release();
            // The check comes after the release, so the reference from GetAt is given back on
            // failure as well.
            if (FAILED(added)) break;
        }
    }
    sensors->Release();
}

HRESULT CAmbientLightAwareSensorManagerEvents::AddSensor(ISensor* sensor) {
    HRESULT hr = sensor->SetEventSink(sensor_sink_);
    if (FAILED(hr)) return hr;
    std::wstring id = IdOf(sensor);
    if (id.empty()) return E_FAIL;
    // The map holds its own reference; the caller keeps and releases the one it came with.
    sensor->AddRef();
    // An entry already under this ID is swapped out under the lock and released after it, because
    // a release can run code outside this class. If the same sensor is added twice, the new
    // reference stays and the old one goes.
    ISensor* replaced = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = sensors_.find(id);
        if (it != sensors_.end()) replaced = it->second;
        sensors_[id] = sensor;
    }
    if (replaced) replaced->Release();
    return S_OK;
}

void CAmbientLightAwareSensorManagerEvents::RemoveSensor(const std::wstring& id) {
    // The reference moves from the map to this local, so the release happens once and without the
    // lock.
    ISensor* sensor = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        auto it = sensors_.find(id);
        if (it == sensors_.end()) return;
        sensor = it->second;
        sensors_.erase(it);
    }
    sensor->Release();
}

void CAmbientLightAwareSensorManagerEvents::Shutdown() {
    std::map<std::wstring, ISensor*> sensors;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The swap leaves the member map empty, so an OnLeave that arrives during the loop finds
        // nothing in RemoveSensor and cannot release a sensor twice.
        sensors.swap(sensors_);
    }
    // Sinks are unregistered without the lock: an event in progress may need it.
    for (auto& [id, sensor] : sensors) {
        sensor->SetEventSink(nullptr);
        sensor->Release();
    }
    if (manager_) {
        manager_->SetEventSink(nullptr);
        manager_->Release();
        manager_ = nullptr;
    }
}

// ---- Monitor ----

AmbientLightSensorMonitor::AmbientLightSensorMonitor() : manager_sink_(new CAmbientLightAwareSensorManagerEvents()) {}

AmbientLightSensorMonitor::~AmbientLightSensorMonitor() {
    Shutdown();
    manager_sink_->Release();
}

void AmbientLightSensorMonitor::Shutdown() {
    // An explicit call followed by the destructor does the work once. The flag is not reset, so
    // Initialize has to come before Shutdown.
    if (shut_down_) return;
    shut_down_ = true;
    manager_sink_->Shutdown();
}

}  // namespace hwfeat
