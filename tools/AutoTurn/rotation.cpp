// The Sensor API's and the value store's ids are defined here.
#include <initguid.h>
#include <windows.h>
#include <portabledevicetypes.h>
#include <sensors.h>
#include <sensorsapi.h>

#include "rotation.h"

#include "AutoTurnDlg.h"
#include "lock_files.h"

#include <ovel/trace.h>

#include <oleauto.h>

#include <cstdio>

namespace {

using namespace autoturn;

// {F932C038-6484-45CA-8FA1-7C8C279F7AEE}
constexpr IID kGraphicsIid = {0xf932c038, 0x6484, 0x45ca, {0x8f, 0xa1, 0x7c, 0x8c, 0x27, 0x9f, 0x7a, 0xee}};
// {4EA14ECF-9769-44CC-BBA2-DC5DA9FD50B6}: the display data the rotation record is.
constexpr GUID kRotationDataGuid = {0x4ea14ecf, 0x9769, 0x44cc, {0xbb, 0xa2, 0xdc, 0x5d, 0xa9, 0xfd, 0x50, 0xb6}};
constexpr ULONG kPanelType = 2;
constexpr ULONG kDetachedStatus = 1;
// FindPanelUid asks for indexes 0 to 3 under each display name.
constexpr ULONG kDeviceIndexes = 4;

// Pairs a sensor data field with its key in the dialog's axis map. The keys must match those
// EvaluateOrientation looks up, or that axis would read as 0.
struct AxisField {
    const PROPERTYKEY* field;
    const char* key;
};
const AxisField kAxes[3] = {{&SENSOR_DATA_TYPE_ACCELERATION_X_G, "X_GVal"},
                            {&SENSOR_DATA_TYPE_ACCELERATION_Y_G, "Y_GVal"},
                            {&SENSOR_DATA_TYPE_ACCELERATION_Z_G, "Z_GVal"}};

// A null sensor, or one whose type cannot be read, counts as no accelerometer.
bool IsAccelerometer(ISensor* sensor) {
    SENSOR_TYPE_ID type = {};
    return sensor && SUCCEEDED(sensor->GetType(&type)) && IsEqualGUID(type, SENSOR_TYPE_ACCELEROMETER_3D);
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency = {};
    ::QueryPerformanceFrequency(&frequency);
    // Counter ticks become milliseconds: 25,000 ticks at 10,000,000 per second give 2.5. A
    // frequency of 0 gives 0.0 instead of a division by zero.
    return frequency.QuadPart ? 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart : 0.0;
}

// The format must take exactly one double.
void DiagnoseTime(const wchar_t* format, double ms) {
    wchar_t text[96];
    std::swprintf(text, 96, format, ms);
    Diagnose(text);
}

// Runs the rule on the stored values after `change`, all under the lock;
// the timing diagnostics are shown after it is released.
template <typename Change>
void Evaluate(CAutoTurnDlg* dialog, Change&& change) {
    LARGE_INTEGER start = {}, end = {};
    ::QueryPerformanceCounter(&start);
    {
        std::lock_guard<std::mutex> hold(dialog->RotationLock());
        // Storing and deciding share one hold of the lock, so another callback cannot change the
        // axes between them.
        change(dialog->Axes());
        dialog->EvaluateOrientation();
    }
    ::QueryPerformanceCounter(&end);
    Diagnose(L"count is 0");
    DiagnoseTime(L"Sensor Sampling Time.. %8.6fMiliSec.", Milliseconds(start, end));
    DiagnoseTime(L"Rotation Degree determine time.. %8.6fMiliSec.", Milliseconds(start, end));
}

}  // namespace

// ---- Data sink ----

HRESULT CAcc3DSensorEvents::OnStateChanged(ISensor* sensor, SensorState state) {
    // In any state but ready the stored values no longer describe the machine's position, so they
    // are dropped.
    if (state == SENSOR_STATE_READY)
        ReadSensorData(sensor);
    else
        DiscardValues();
    return S_OK;
}

HRESULT CAcc3DSensorEvents::OnDataUpdated(ISensor* sensor, ISensorDataReport* report) {
    if (!sensor || !report) return E_UNEXPECTED;
    // The report is read into local arrays first, so the lock is not held during the COM calls.
    // got marks the axes that were really delivered.
    double read[3] = {};
    bool got[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        PROPVARIANT value;
        ::PropVariantInit(&value);
        // dblVal is valid only for VT_R8; a value of another type is treated as missing.
        if (SUCCEEDED(report->GetSensorValue(*kAxes[axis].field, &value)) && value.vt == VT_R8) {
            read[axis] = value.dblVal;
            got[axis] = true;
        }
        ::PropVariantClear(&value);
    }
    Evaluate(dialog_, [&](std::map<std::string, float>& axes) {
        // An axis missing from the report keeps its earlier value: with only X and Y delivered,
        // the rule runs on the new X and Y and the old Z.
        for (int axis = 0; axis < 3; ++axis)
            if (got[axis]) axes[kAxes[axis].key] = static_cast<float>(read[axis]);
    });
    return S_OK;
}

HRESULT CAcc3DSensorEvents::OnEvent(ISensor*, REFGUID, IPortableDeviceValues*) { return E_NOTIMPL; }

HRESULT CAcc3DSensorEvents::OnLeave(REFSENSOR_ID id) {
    // An unknown id leaves the axis values untouched.
    if (!manager_->RemoveSensor(id)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    DiscardValues();
    return S_OK;
}

void CAcc3DSensorEvents::ReadSensorData(ISensor* sensor) {
    ISensorDataReport* report = nullptr;
    if (SUCCEEDED(sensor->GetData(&report)) && report) {
        // Called directly, so the report is used up before the reference GetData handed over is
        // released.
        OnDataUpdated(sensor, report);
        report->Release();
        return;
    }
    // Without a report the rule still runs, on the values already stored.
    Evaluate(dialog_, [](std::map<std::string, float>&) {});
}

void CAcc3DSensorEvents::DiscardValues() {
    // Every sensor writes to the same axis map, so this also drops values that came from another
    // accelerometer.
    Evaluate(dialog_, [](std::map<std::string, float>& axes) { axes.clear(); });
}

// ---- Manager sink ----

CAcc3DSensorManagerEvents::CAcc3DSensorManagerEvents(CAutoTurnDlg* dialog)
    : data_sink_(new CAcc3DSensorEvents(dialog, this)) {}

CAcc3DSensorManagerEvents::~CAcc3DSensorManagerEvents() {
    if (data_sink_) data_sink_->Release();
}

HRESULT CAcc3DSensorManagerEvents::OnSensorEnter(ISensor* sensor, SensorState state) {
    // Other kinds of sensor are passed over with success, since their arrival is no error.
    if (!IsAccelerometer(sensor)) return S_OK;
    const HRESULT hr = AddSensor(sensor);
    // A ready sensor is read at once, so the first decision need not wait for its next report.
    if (SUCCEEDED(hr) && state == SENSOR_STATE_READY) data_sink_->ReadSensorData(sensor);
    return hr;
}

HRESULT CAcc3DSensorManagerEvents::SubscribeAccelerometers() {
    HRESULT hr = ::CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&manager_));
    if (FAILED(hr)) return hr;
    // The sink is set before the sensors are listed, so one that arrives in between is not missed;
    // if it turns up both ways, AddSensor keeps a single reference. When a later step fails,
    // manager_ stays set and UnsubscribeAccelerometers releases it.
    hr = manager_->SetEventSink(this);
    if (FAILED(hr)) return hr;
    ISensorCollection* found = nullptr;
    hr = manager_->GetSensorsByType(SENSOR_TYPE_ACCELEROMETER_3D, &found);
    if (FAILED(hr) || !found) return hr;
    ULONG count = 0;
    found->GetCount(&count);
    for (ULONG i = 0; i < count; ++i) {
        ISensor* sensor = nullptr;
        hr = found->GetAt(i, &sensor);
        // A sensor that cannot be fetched is skipped and the rest still get their turn; the result
        // returned is that of the last one tried.
        if (FAILED(hr) || !sensor) continue;
        hr = AddSensor(sensor);
        if (SUCCEEDED(hr)) data_sink_->ReadSensorData(sensor);
        sensor->Release();
    }
    found->Release();
    return hr;
}

HRESULT CAcc3DSensorManagerEvents::AddSensor(ISensor* sensor) {
    HRESULT hr = sensor->SetEventSink(data_sink_);
    if (FAILED(hr)) return hr;
    SENSOR_ID id = {};
    hr = sensor->GetID(&id);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> hold(sensors_lock_);
    auto& slot = sensors_[id];
    // The map owns one reference per id. Adding the same object again takes no second reference,
    // while a different object under the same id replaces the old one, which is released.
    if (slot != sensor) {
        sensor->AddRef();
        if (slot) slot->Release();
        slot = sensor;
    }
    return S_OK;
}

bool CAcc3DSensorManagerEvents::RemoveSensor(REFSENSOR_ID id) {
    ISensor* sensor = nullptr;
    {
        std::lock_guard<std::mutex> hold(sensors_lock_);
        const auto found = sensors_.find(id);
        if (found == sensors_.end()) return false;
        sensor = found->second;
        sensors_.erase(found);
    }
    // Released outside the lock, so whatever a final release sets off does not run while
    // sensors_lock_ is held. The erased entry's reference is the one given up here.
    sensor->Release();
    return true;
}

void CAcc3DSensorManagerEvents::SetReportInterval(ULONG milliseconds) {
    // Held for the whole loop so that RemoveSensor cannot release a sensor while its properties
    // are being set.
    std::lock_guard<std::mutex> hold(sensors_lock_);
    for (auto& [id, sensor] : sensors_) {
        IPortableDeviceValues* values = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_PortableDeviceValues, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&values))))
            continue;
        values->SetUnsignedIntegerValue(SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, milliseconds);
        IPortableDeviceValues* results = nullptr;
        // S_FALSE means that some property was refused; the reason is then stored in results under
        // that property's key.
        if (sensor->SetProperties(values, &results) == S_FALSE && results) {
            HRESULT error = S_OK;
            results->GetErrorValue(SENSOR_PROPERTY_CURRENT_REPORT_INTERVAL, &error);
            std::printf("\nSetting current report interval failed with error 0x%X\n", static_cast<unsigned>(error));
        }
        if (results) results->Release();
        values->Release();
    }
}

void CAcc3DSensorManagerEvents::UnsubscribeAccelerometers() {
    std::map<GUID, ISensor*, IdLess> sensors;
    {
        std::lock_guard<std::mutex> hold(sensors_lock_);
        // Emptying the map under the lock lets the calls below run without it, as OnLeave takes
        // the same lock. An OnLeave that arrives now finds no entry and changes nothing.
        sensors.swap(sensors_);
    }
    for (auto& [id, sensor] : sensors) {
        // Clearing the sink ends the sensor's events and its hold on the sink; only then is the
        // map's reference given up.
        sensor->SetEventSink(nullptr);
        sensor->Release();
    }
    if (manager_) {
        manager_->SetEventSink(nullptr);
        manager_->Release();
        manager_ = nullptr;
    }
}

// ---- Graphics driver ----

bool CAutoTurnDlg::CreateGraphicsObject() {
    // Later calls keep the existing object. If creation fails, graphics_ stays null and
    // RotateDisplay refuses to turn.
    if (graphics_) return true;
    CLSID clsid = {};
    // The class is looked up by name in the registry, so this fails where the driver's component
    // is not installed.
    if (FAILED(::CLSIDFromProgID(L"IgfxExt.CUIExternal", &clsid))) {
        ovel::Trace(L"CLSIDFromProgID Fail");
        return false;
    }
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                                  kGraphicsIid, reinterpret_cast<void**>(&graphics_)))) {
        graphics_ = nullptr;
        ovel::Trace(L"CoCreateInstance Fail");
        return false;
    }
    return true;
}

// Needs graphics_ to be set; RotateDisplay checks that before calling.
bool CAutoTurnDlg::FindPanelUid(DWORD* uid) {
    *uid = 0;
    for (const wchar_t* display : {L"\\\\.\\Display1", L"\\\\.\\Display2"}) {
        BSTR name = ::SysAllocString(display);
        for (ULONG index = 0; index < kDeviceIndexes; ++index) {
            // Reset for each index because the call's result is not checked: if it writes nothing,
            // type stays 0 and does not match kPanelType.
            ULONG found = 0, type = 0, status = 0;
            graphics_->EnumDevices(name, index, &found, &type, &status);
            if (type == kPanelType && status != kDetachedStatus) {
                *uid = found;
                // Leaves only the inner loop, so the string is still freed.
                break;
            }
        }
        ::SysFreeString(name);
        // A uid of 0 counts as not found, and the next display name is tried.
        if (*uid) return true;
    }
    ovel::Trace(L"Requested Device Not Attached");
    return false;
}

bool CAutoTurnDlg::RotateDisplay(int angle) {
    // Must come before the holders are checked, since it adds the running programs named in the
    // lock list.
    if (!names_scanned_) ScanLockListPrograms();
    // Starts as FALSE, so a failed query counts as no screen saver.
    BOOL saver = FALSE;
    ::SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &saver, 0);
    if (saver) {
        ovel::Trace(L"Screen Saver is Running");
        return false;
    }
    if (ReadRotationLock()) {
        ovel::Trace(L"HW-Lock");
        return false;
    }
    // Pruned right before the check, so a holder that has gone since the last timer tick does not
    // block this turn.
    PurgeRotationLockers();
    if (!holders_.empty()) {
        ovel::Trace(L"SW-Lock");
        return false;
    }
    if (!graphics_) {
        ovel::Trace(L"Graphics object is not initialized");
        return false;
    }
    DWORD uid = 0;
    if (!FindPanelUid(&uid)) return false;
    RotationRecord record = MakeRotationRecord(uid, angle);
    ULONG error = 0;
    graphics_->SetDeviceData(&kRotationDataGuid, kRotationRecordSize, record.data(), &error);
    // True means that the request was sent; the driver's answer in error is not part of the
    // result.
    return true;
}
