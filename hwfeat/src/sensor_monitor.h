// AmbientLightSensorMonitor: follows the ambient-light sensors of the Sensor
// API and counts those with a valid reading. Two reference-counted event
// sinks: the manager sink keeps the sensor manager and the sensors by ID, the
// sensor sink the latest illuminance per sensor (-1: no valid reading).
#pragma once

#include <ovel/com_sink.h>

#include <windows.h>
#include <sensorsapi.h>

#include <map>
#include <mutex>
#include <string>

namespace hwfeat {

class CAmbientLightAwareSensorManagerEvents;

class CAmbientLightAwareSensorEvents final : public ovel::ComSink<ISensorEvents> {
public:
    explicit CAmbientLightAwareSensorEvents(CAmbientLightAwareSensorManagerEvents* owner) : owner_(owner) {}


    HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor* sensor, SensorState state) override;
    HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor* sensor, ISensorDataReport* report) override;
    HRESULT STDMETHODCALLTYPE OnEvent(ISensor* sensor, REFGUID event, IPortableDeviceValues* data) override;
    HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID id) override;

    // Asks the sensor for its current report and stores its illuminance.
    void ReadSensor(ISensor* sensor);
    void StoreLux(const std::wstring& id, float lux);
    void RemoveLux(const std::wstring& id);
    // Counts the readings of 0 lux or more.
    int Recount();
    int ValidCount();

    void Detach() { owner_ = nullptr; }

private:
    CAmbientLightAwareSensorManagerEvents* owner_;
    std::mutex lock_;
    std::map<std::wstring, float> lux_;
    int valid_ = 0;
};

class CAmbientLightAwareSensorManagerEvents final : public ovel::ComSink<ISensorManagerEvents> {
public:
    CAmbientLightAwareSensorManagerEvents();


    HRESULT STDMETHODCALLTYPE OnSensorEnter(ISensor* sensor, SensorState state) override;

    // Creates the sensor manager and takes the ambient-light sensors it lists;
    // a failing step ends it with the sensors added so far.
    void Initialize();
    // Unregisters and releases every sensor and the manager.
    void Shutdown();
    // Registers the sensor sink on the sensor and keeps it under its ID.
    HRESULT AddSensor(ISensor* sensor);
    void RemoveSensor(const std::wstring& id);

    CAmbientLightAwareSensorEvents* SensorSink() { return sensor_sink_; }

private:
    // Detaches and releases the sensor sink.
    ~CAmbientLightAwareSensorManagerEvents() override;

    ISensorManager* manager_ = nullptr;
    std::mutex lock_;
    std::map<std::wstring, ISensor*> sensors_;
    CAmbientLightAwareSensorEvents* sensor_sink_;
};

// The pair, owned by the application object.
class AmbientLightSensorMonitor {
public:
    AmbientLightSensorMonitor();
    ~AmbientLightSensorMonitor();
    AmbientLightSensorMonitor(const AmbientLightSensorMonitor&) = delete;
    AmbientLightSensorMonitor& operator=(const AmbientLightSensorMonitor&) = delete;

    void Initialize() { manager_sink_->Initialize(); }
    void Shutdown();
    // Recounts the valid readings and returns the count.
    int Recount() { return manager_sink_->SensorSink()->Recount(); }

private:
    CAmbientLightAwareSensorManagerEvents* manager_sink_;
    bool shut_down_ = false;
};

std::wstring SensorIdText(const SENSOR_ID& id);

}  // namespace hwfeat
