// The rotation engine: the accelerometer subscription (two Sensor API
// sinks) and the graphics driver's COM object that turns the panel.
#pragma once

#include <ovel/com_sink.h>

#include <windows.h>
#include <sensorsapi.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

class CAutoTurnDlg;
class CAcc3DSensorManagerEvents;

// The graphics driver's interface of "IgfxExt.CUIExternal" as far as this
// program calls it: the 11th and the 13th method of its table.
struct IGraphicsDeviceControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused10() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDeviceData(const GUID* data, ULONG size, BYTE* record, ULONG* error) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused12() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumDevices(BSTR display, ULONG index, ULONG* uid, ULONG* type,
                                                  ULONG* status) = 0;
};

// Takes the accelerometers' reports; the stored values are guarded by the
// dialog's rotation lock.
class CAcc3DSensorEvents final : public ovel::ComSink<ISensorEvents> {
public:
    CAcc3DSensorEvents(CAutoTurnDlg* dialog, CAcc3DSensorManagerEvents* manager)
        : dialog_(dialog), manager_(manager) {}

    HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor* sensor, SensorState state) override;
    HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor* sensor, ISensorDataReport* report) override;
    HRESULT STDMETHODCALLTYPE OnEvent(ISensor* sensor, REFGUID event, IPortableDeviceValues* data) override;
    HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID id) override;

    // GetData, then as a report; on failure an evaluation of what is stored.
    void ReadSensorData(ISensor* sensor);
    void DiscardValues();

private:
    ~CAcc3DSensorEvents() = default;

    CAutoTurnDlg* dialog_;
    CAcc3DSensorManagerEvents* manager_;
};

// Keeps the subscribed accelerometers by id and takes the ones that arrive.
class CAcc3DSensorManagerEvents final : public ovel::ComSink<ISensorManagerEvents> {
public:
    explicit CAcc3DSensorManagerEvents(CAutoTurnDlg* dialog);

    HRESULT STDMETHODCALLTYPE OnSensorEnter(ISensor* sensor, SensorState state) override;

    HRESULT SubscribeAccelerometers();
    void UnsubscribeAccelerometers();
    void SetReportInterval(ULONG milliseconds);
    // Drops a departed sensor; false when it was not subscribed.
    bool RemoveSensor(REFSENSOR_ID id);

private:
    ~CAcc3DSensorManagerEvents();
    HRESULT AddSensor(ISensor* sensor);

    struct IdLess {
        bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
    };

    ISensorManager* manager_ = nullptr;
    std::mutex sensors_lock_;
    std::map<GUID, ISensor*, IdLess> sensors_;
    CAcc3DSensorEvents* data_sink_;
};
