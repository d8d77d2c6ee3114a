// The Sensor API and Mobile Broadband COM server stand-ins as registered in
// the test prefix, created through COM as the suite creates them.
#include <ovel/mbn/mbn_interfaces.h>

#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <initguid.h>
#include <sensors.h>
#include <sensorsapi.h>
#include <wrl/client.h>

#include <atomic>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// Gives each test a simulated state of its own and a COM apartment. The apartment is
// multithreaded, so a sink can be called straight from the watcher thread and the test needs no
// message loop. The ComPtrs are locals of the test bodies and so are released before TearDown
// closes COM.
class ComThread : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { ::CoUninitialize(); }
    testsupport::ScopedSimInstance sim_{L"com"};
};

// The negative results tell two failures apart: -1 when GetData gave no report, -2 when the report
// had no VT_R4 light level.
float Lux(ISensor* sensor) {
    ComPtr<ISensorDataReport> report;
    if (FAILED(sensor->GetData(&report))) return -1;
    PROPVARIANT v;
    ::PropVariantInit(&v);
    float lux = -2;
    if (SUCCEEDED(report->GetSensorValue(SENSOR_DATA_TYPE_LIGHT_LEVEL_LUX, &v)) && v.vt == VT_R4) lux = v.fltVal;
    ::PropVariantClear(&v);
    return lux;
}

// Lives on the stack of a test, so Release only counts and deletes nothing. The count starts at 1
// for the test itself; any excess at the end is a reference the sensor still holds. The fields are
// atomic because the watcher thread writes them while the test reads.
class SensorSink : public ISensorEvents {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(ISensorEvents))) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE OnStateChanged(ISensor*, SensorState s) override {
        // Stored before the counter goes up, so a test that has waited for states to rise reads
        // the new state. OnDataUpdated keeps the same order for last_lux and updates.
        last_state = s;
        ++states;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataUpdated(ISensor*, ISensorDataReport* report) override {
        PROPVARIANT v;
        ::PropVariantInit(&v);
        if (SUCCEEDED(report->GetSensorValue(SENSOR_DATA_TYPE_LIGHT_LEVEL_LUX, &v))) last_lux = v.fltVal;
        ::PropVariantClear(&v);
        ++updates;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEvent(ISensor*, REFGUID, IPortableDeviceValues*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLeave(REFSENSOR_ID) override {
        ++leaves;
        return S_OK;
    }
    std::atomic<int> refs{1}, states{0}, updates{0}, leaves{0};
    std::atomic<int> last_state{-1};
    std::atomic<float> last_lux{-1};
};

// Polls every 25 ms, up to 1200 times, which bounds the wait at about 30 seconds; it ends early
// once the count is reached. It asks for at least the count, as further events may arrive between
// two looks.
bool Eventually(const std::atomic<int>& counter, int at_least) {
    for (int i = 0; i < 1200 && counter < at_least; ++i) ::Sleep(25);
    return counter >= at_least;
}

}  // namespace

TEST_F(ComThread, SensorManagerListsTheAmbientLightSensors) {
    simnb::SetDword(L"Sensors", L"AmbientLight", 2);
    // With a lux value of 0 present, a report would give 0, so the -1 expected below shows that
    // the state alone held the report back.
    simnb::SetDword(L"Sensors", L"Als1.Lux", 0);
    simnb::SetDword(L"Sensors", L"Als1.State", SENSOR_STATE_NO_DATA);
    ComPtr<ISensorManager> manager;
    ASSERT_EQ(::CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&manager)), S_OK);
    ComPtr<ISensorCollection> sensors;
    ASSERT_EQ(manager->GetSensorsByType(SENSOR_TYPE_AMBIENT_LIGHT, &sensors), S_OK);
    ULONG count = 0;
    sensors->GetCount(&count);
    ASSERT_EQ(count, 2u);
    ComPtr<ISensor> first, second;
    sensors->GetAt(0, &first);
    sensors->GetAt(1, &second);
    // Nothing was set for sensor 0, so this is the default illuminance.
    EXPECT_EQ(Lux(first.Get()), 300.0f);
    EXPECT_EQ(Lux(second.Get()), -1.0f);  // no data: no report
    ComPtr<ISensorCollection> none;
    // The accelerometer count is 0 unless set, and an empty list is answered with an error.
    EXPECT_EQ(manager->GetSensorsByType(SENSOR_TYPE_ACCELEROMETER_3D, &none), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
}

TEST_F(ComThread, SensorSinkGetsStateDataAndLeaveEvents) {
    ComPtr<ISensorManager> manager;
    ASSERT_EQ(::CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&manager)), S_OK);
    ComPtr<ISensorCollection> sensors;
    ASSERT_EQ(manager->GetSensorsByType(SENSOR_TYPE_AMBIENT_LIGHT, &sensors), S_OK);
    ComPtr<ISensor> sensor;
    sensors->GetAt(0, &sensor);
    SensorSink sink;
    // The watcher's first snapshot is taken within this call at the latest, so the writes that
    // follow count as changes.
    ASSERT_EQ(sensor->SetEventSink(&sink), S_OK);
    simnb::SetDword(L"Sensors", L"Als0.Lux", 42);
    ASSERT_TRUE(Eventually(sink.updates, 1));
    EXPECT_EQ(sink.last_lux.load(), 42.0f);
    // Only the state is changed here, which raises states and leaves updates alone.
    simnb::SetDword(L"Sensors", L"Als0.State", SENSOR_STATE_NOT_AVAILABLE);
    ASSERT_TRUE(Eventually(sink.states, 1));
    EXPECT_EQ(sink.last_state.load(), SENSOR_STATE_NOT_AVAILABLE);
    // The count drops from 1 to 0, so index 0 leaves. The sensor object itself stays alive through
    // the test's ComPtr, which is what lets its sink hear of it.
    simnb::SetDword(L"Sensors", L"AmbientLight", 0);
    ASSERT_TRUE(Eventually(sink.leaves, 1));
    // The sensor is declared before the sink and so outlives it; taking the sink off here keeps
    // the sensor from holding a pointer to a dead object.
    ASSERT_EQ(sensor->SetEventSink(nullptr), S_OK);
    // Back at 1: the reference that SetEventSink added was given up when the sink was replaced by
    // null.
    EXPECT_EQ(sink.refs.load(), 1);
}

TEST_F(ComThread, MobileBroadbandManagerListsTheModemWhenPresent) {
    ComPtr<IMbnInterfaceManager> manager;
    ASSERT_EQ(::CoCreateInstance(mbn::kClsidMbnInterfaceManager, nullptr, CLSCTX_ALL, __uuidof(IMbnInterfaceManager),
                                 &manager),
              S_OK);
    SAFEARRAY* list = nullptr;
    // Before Present is set there is no modem, and the call has to fail instead of giving an empty
    // list.
    EXPECT_TRUE(FAILED(manager->GetInterfaces(&list)));
    simnb::SetDword(L"Mbn", L"Present", 1);
    simnb::SetDword(L"Mbn", L"HardwareRadio", 0);
    ASSERT_EQ(manager->GetInterfaces(&list), S_OK);
    LONG index = 0;
    IUnknown* element = nullptr;
    // SafeArrayGetElement adds a reference to the interface it copies out, so element is released
    // separately from the array.
    ASSERT_EQ(::SafeArrayGetElement(list, &index, &element), S_OK);
    ComPtr<IMbnInterface> modem;
    ASSERT_EQ(element->QueryInterface(__uuidof(IMbnInterface), &modem), S_OK);
    element->Release();
    ::SafeArrayDestroy(list);
    BSTR id = nullptr;
    ASSERT_EQ(modem->get_InterfaceID(&id), S_OK);
    ComPtr<IMbnInterface> by_id;
    EXPECT_EQ(manager->GetInterface(id, &by_id), S_OK);
    ::SysFreeString(id);
    ComPtr<IMbnRadio> radio;
    ASSERT_EQ(modem.As(&radio), S_OK);
    // Starts at the opposite of the expected value, so a call that succeeds without writing the
    // state would be noticed.
    MBN_RADIO hw = MBN_RADIO_ON;
    EXPECT_EQ(radio->get_HardwareRadioState(&hw), S_OK);
    EXPECT_EQ(hw, MBN_RADIO_OFF);
}

// "Acc<n>.G" gives the three axes in one value, in place of .X, .Y and .Z.
TEST_F(ComThread, AccelerometerAxesAtOnceWinOverTheSingleAxes) {
    simnb::SetDword(L"Sensors", L"Accelerometer", 1);
    // Only X is set, so the first check also covers the defaults of Y and Z.
    simnb::SetString(L"Sensors", L"Acc0.X", L"0.9");
    ComPtr<ISensorManager> manager;
    ASSERT_EQ(::CoCreateInstance(CLSID_SensorManager, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&manager)), S_OK);
    ComPtr<ISensorCollection> sensors;
    ASSERT_EQ(manager->GetSensorsByType(SENSOR_TYPE_ACCELEROMETER_3D, &sensors), S_OK);
    ComPtr<ISensor> sensor;
    ASSERT_EQ(sensors->GetAt(0, &sensor), S_OK);
    // Reads through the same sensor object each time, as GetData takes the state anew. A failed
    // GetData gives an empty vector and an axis that is missing or not a VT_R8 gives 99, so
    // neither can pass for a real reading.
    auto axes = [&] {
        std::vector<double> g;
        ComPtr<ISensorDataReport> report;
        if (FAILED(sensor->GetData(&report))) return g;
        for (const PROPERTYKEY* key : {&SENSOR_DATA_TYPE_ACCELERATION_X_G, &SENSOR_DATA_TYPE_ACCELERATION_Y_G,
                                       &SENSOR_DATA_TYPE_ACCELERATION_Z_G}) {
            PROPVARIANT v;
            ::PropVariantInit(&v);
            g.push_back(SUCCEEDED(report->GetSensorValue(*key, &v)) && v.vt == VT_R8 ? v.dblVal : 99);
            ::PropVariantClear(&v);
        }
        return g;
    };
    EXPECT_EQ(axes(), (std::vector<double>{0.9, -1, 0}));
    simnb::SetString(L"Sensors", L"Acc0.G", L"0.5 -0.25 0.75");
    // The 0.9 is still in the state but no longer read once G is present.
    EXPECT_EQ(axes(), (std::vector<double>{0.5, -0.25, 0.75}));
    // Axes the value leaves out keep their upright defaults.
    simnb::SetString(L"Sensors", L"Acc0.G", L"0.5");
    EXPECT_EQ(axes(), (std::vector<double>{0.5, -1, 0}));
}
