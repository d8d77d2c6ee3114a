// The WMI stand-in reached as the suite reaches WMI on Windows: a locator
// created through COM (the prefix registers the stand-in for both classes),
// WQL queries, and the brightness method called on an instance's path.
#include <testsupport/simstate.h>

#include <ovel/com_ptr.h>
#include <ovel/text.h>
#include <ovel/variant.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kWmi[] = L"Wmi";
constexpr CLSID kAdministrativeLocator = {0xcb8555cc, 0x9128, 0x11d1,
                                          {0xad, 0x9b, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};

using ovel::Bstr;
using ovel::Variant;

// Returns the code of the first step that fails. The locator is released on return, so services
// has to work without it.
HRESULT Connect(REFCLSID clsid, const wchar_t* space, ovel::ComPtr<IWbemServices>& services) {
    ovel::ComPtr<IWbemLocator> locator;
    const HRESULT created =
        ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, locator.put_void());
    if (FAILED(created)) return created;
    Bstr name(space);
    return locator->ConnectServer(name, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put());
}

// hr tells only whether the query was accepted. An empty list with a success code means that there
// are no such objects, which the brightness tests rely on.
std::vector<ovel::ComPtr<IWbemClassObject>> Query(IWbemServices* services, const wchar_t* wql, HRESULT& hr) {
    std::vector<ovel::ComPtr<IWbemClassObject>> objects;
    ovel::ComPtr<IEnumWbemClassObject> found;
    Bstr language(L"WQL"), text(wql);
    hr = services->ExecQuery(language, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                             found.put());
    if (FAILED(hr)) return objects;
    for (;;) {
        // Declared inside the loop, so each pass starts with an empty pointer after the last one
        // was moved into the list.
        ovel::ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        // Asks for one object at a time and waits up to ten seconds for it. WBEM_S_FALSE, the end
        // of the result, is a success code, so the test is against WBEM_S_NO_ERROR.
        if (found->Next(10000, 1, object.put(), &returned) != WBEM_S_NO_ERROR || returned != 1) break;
        objects.push_back(std::move(object));
    }
    return objects;
}

// A property as text: "<vt> <value>", the first element of an array.
std::wstring Describe(IWbemClassObject* object, const wchar_t* property) {
    Variant value;
    if (FAILED(object->Get(property, 0, value.get(), nullptr, nullptr))) return L"missing";
    VARIANT* v = value.get();
    // The type is written down before any conversion, so it is the one the server sent: a VT_I4 of
    // 4 gives "3 4", and an array of VT_I4 starting with 10 gives "8195 10".
    std::wstring described = std::to_wstring(V_VT(v)) + L" ";
    if (V_VT(v) & VT_ARRAY) {
        LONG first = 0;
        Variant element;
        const VARTYPE type = static_cast<VARTYPE>(V_VT(v) & ~VT_ARRAY);
        // The type is set before the element is fetched, so that the variant describes what is
        // written into it. A string goes in through its BSTR member. Other types go through V_I4,
        // which shares its address with the smaller members, so this suits elements of at most
        // four bytes.
        V_VT(element.get()) = type;
        if (FAILED(::SafeArrayGetElement(V_ARRAY(v), &first, type == VT_BSTR ? static_cast<void*>(&V_BSTR(element.get()))
                                                                             : &V_I4(element.get()))))
            return described + L"empty";
        // From here v points into element, so the text has to be returned before this block ends.
        v = element.get();
        if (FAILED(::VariantChangeType(v, v, 0, VT_BSTR))) return described + L"?";
        return described + V_BSTR(v);
    }
    // A null value cannot be changed to text and shows as "1 ?".
    if (FAILED(::VariantChangeType(v, v, 0, VT_BSTR))) return described + L"?";
    return described + V_BSTR(v);
}

// Describes one property of every object found, in result order.
std::vector<std::wstring> Values(IWbemServices* services, const wchar_t* wql, const wchar_t* property) {
    HRESULT hr = S_OK;
    std::vector<std::wstring> values;
    for (const auto& object : Query(services, wql, hr)) values.push_back(Describe(object.get(), property));
    // Marks a failed query, so that an empty list always means a query that succeeded and found
    // nothing.
    if (FAILED(hr)) values.push_back(L"failed");
    return values;
}

class WmiStandIn : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without COM.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.Result())); }
    // Declared before com_, so it is destroyed after it: COM is closed while the simulated
    // instance still exists.
    testsupport::ScopedSimInstance machine_{L"wbemsim"};
    ovel::ComScope com_;
};

// The type prefixes Describe writes: "8195 ", "3 ", "8 " and "17 ". Comparing with them checks a
// property's type along with its value.
const std::wstring kArrayOfI4 = std::to_wstring(VT_ARRAY | VT_I4) + L" ";
const std::wstring kI4 = std::to_wstring(VT_I4) + L" ";
const std::wstring kText = std::to_wstring(VT_BSTR) + L" ";
const std::wstring kByte = std::to_wstring(VT_UI1) + L" ";

TEST_F(WmiStandIn, TheNotebookAnswersItsClassesThroughBothLocatorsAndEverySpelling) {
    // Two lines make two objects. All values are stored as text, yet the checks below expect
    // numbers for ChassisTypes and NumberOfLogicalProcessors, and an array for ChassisTypes.
    simnb::SetLines(kWmi, L"Win32_SystemEnclosure.ChassisTypes", {L"3", L"10"});
    simnb::SetLines(kWmi, L"Win32_ComputerSystem.Model", {L"SIMNB 900X"});
    simnb::SetLines(kWmi, L"Win32_Processor.NumberOfLogicalProcessors", {L"4", L"2"});
    // The WHERE clause is part of the value's name, so the query below has to repeat it character
    // for character.
    simnb::SetLines(kWmi, L"Win32_PNPEntity WHERE ClassGuid = '{e0cbf06c-cd8b-4647-bb8a-263b43f0f974}'.DeviceID",
                    {L"USB\\VID_8087&PID_07DA\\5&1"});
    const struct {
        const CLSID* locator;
        const wchar_t* space;
    } cases[] = {
        {&CLSID_WbemLocator, L"ROOT\\CIMV2"},       {&kAdministrativeLocator, L"ROOT\\CIMV2"},
        {&CLSID_WbemLocator, L"root\\cimv2"},       {&CLSID_WbemLocator, L"\\\\.\\root\\cimv2"},
        {&kAdministrativeLocator, L"//./root/cimv2"},
    };
    for (const auto& c : cases) {
        // The cases hold pointers to the class ids, so comparing addresses is enough to name the
        // locator in a failure.
        SCOPED_TRACE(testing::Message() << (c.locator == &CLSID_WbemLocator ? "locator " : "administrative ")
                                        << ovel::Narrow(c.space));
        ovel::ComPtr<IWbemServices> services;
        // Fatal, because the queries below use services.
        ASSERT_EQ(Connect(*c.locator, c.space, services), S_OK);
        EXPECT_EQ(Values(services.get(), L"SELECT * FROM Win32_SystemEnclosure", L"ChassisTypes"),
                  (std::vector<std::wstring>{kArrayOfI4 + L"3", kArrayOfI4 + L"10"}));
        EXPECT_EQ(Values(services.get(), L"SELECT * FROM Win32_ComputerSystem", L"Model"),
                  std::vector<std::wstring>{kText + L"SIMNB 900X"});
        EXPECT_EQ(Values(services.get(), L"SELECT * FROM Win32_Processor", L"NumberOfLogicalProcessors"),
                  (std::vector<std::wstring>{kI4 + L"4", kI4 + L"2"}));
        EXPECT_EQ(Values(services.get(),
                         L"SELECT * FROM Win32_PNPEntity WHERE ClassGuid = '{e0cbf06c-cd8b-4647-bb8a-263b43f0f974}'",
                         L"DeviceID"),
                  std::vector<std::wstring>{kText + L"USB\\VID_8087&PID_07DA\\5&1"});
    }
}

// What the notebook does not describe is the build machine's, as Wine's own
// provider answers it: the operating system, and a class the notebook has
// values for once they are gone.
TEST_F(WmiStandIn, OtherQueriesGoOnToWinesProvider) {
    ovel::ComPtr<IWbemServices> services;
    ASSERT_EQ(Connect(CLSID_WbemLocator, L"ROOT\\CIMV2", services), S_OK);
    const std::vector<std::wstring> systems =
        Values(services.get(), L"SELECT * FROM Win32_OperatingSystem", L"Caption");
    ASSERT_EQ(systems.size(), 1u);
    // True when the text begins with the string type. The caption depends on the machine, so only
    // its type and, on the next line, that it is not empty are checked.
    EXPECT_EQ(systems[0].rfind(kText, 0), 0u) << ovel::Narrow(systems[0]);
    EXPECT_GT(systems[0].size(), kText.size());

    simnb::SetLines(kWmi, L"Win32_ComputerSystem.Model", {L"SIMNB 900X"});
    EXPECT_EQ(Values(services.get(), L"SELECT * FROM Win32_ComputerSystem", L"Model"),
              std::vector<std::wstring>{kText + L"SIMNB 900X"});
    // The connection stays open while the value goes away, so this also shows that the notebook's
    // values are looked up at each query and not once at connect.
    simnb::DeleteValue(kWmi, L"Win32_ComputerSystem.Model");
    const std::vector<std::wstring> wines = Values(services.get(), L"SELECT * FROM Win32_ComputerSystem", L"Model");
    ASSERT_EQ(wines.size(), 1u);
    EXPECT_NE(wines[0], kText + L"SIMNB 900X");
}

TEST_F(WmiStandIn, TheNotebookFailsTheStepItNames) {
    // A failed step also rules out the later ones, so the row for 2 has queried false. The loop
    // leaves a row at its first failure, so the flags after that are not checked.
    const struct {
        DWORD status;
        bool created, connected, queried;
    } cases[] = {
        {0, true, true, true},
        {1, false, false, false},
        {2, true, false, false},
        {3, true, true, false},
    };
    // Gives the notebook an answer of its own for the query below; without it the query would go
    // on to Wine's provider.
    simnb::SetLines(kWmi, L"Win32_SystemEnclosure.ChassisTypes", {L"10"});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Status " << c.status);
        // Set before the locator is created, as Status 1 acts at that step.
        simnb::SetDword(kWmi, L"Status", c.status);
        ovel::ComPtr<IWbemLocator> locator;
        const HRESULT created =
            ::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, locator.put_void());
        EXPECT_EQ(SUCCEEDED(created), c.created);
        if (FAILED(created)) continue;
        ovel::ComPtr<IWbemServices> services;
        Bstr space(L"ROOT\\CIMV2");
        const HRESULT connected =
            locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put());
        EXPECT_EQ(SUCCEEDED(connected), c.connected);
        if (FAILED(connected)) continue;
        HRESULT queried = S_OK;
        Query(services.get(), L"SELECT * FROM Win32_SystemEnclosure", queried);
        EXPECT_EQ(SUCCEEDED(queried), c.queried);
    }
}

class PanelBrightness : public WmiStandIn {
protected:
    void SetUp() override {
        WmiStandIn::SetUp();
        // Connects before any brightness value is set, so the tests show that a connection already
        // open follows later changes.
        ASSERT_EQ(Connect(CLSID_WbemLocator, L"ROOT\\WMI", services_), S_OK);
        // As the panel's back end sets it up.
        ASSERT_EQ(::CoSetProxyBlanket(services_.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                      RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
                  S_OK);
    }

    // WmiSetBrightness as the panel's back end calls it: the class's method
    // signature, an input instance with the values put as text, the path of
    // the methods instance.
    HRESULT SetBrightness(const wchar_t* percent) {
        HRESULT hr = S_OK;
        auto methods = Query(services_.get(), L"Select * from WmiMonitorBrightnessMethods", hr);
        // A query that finds no instance still succeeds, so hr alone would report success; E_FAIL
        // stands for the missing panel.
        if (FAILED(hr) || methods.empty()) return E_FAIL;
        Bstr className(L"WmiMonitorBrightnessMethods"), method(L"WmiSetBrightness");
        ovel::ComPtr<IWbemClassObject> definition, signature, input;
        Variant path, timeout, brightness;
        V_VT(timeout.get()) = VT_BSTR;
        V_BSTR(timeout.get()) = ::SysAllocString(L"0");
        V_VT(brightness.get()) = VT_BSTR;
        V_BSTR(brightness.get()) = ::SysAllocString(percent);
        // Each step uses the object that an earlier one filled, so the order matters and the chain
        // stops at the first failure. SpawnInstance works only on a class, so the signature has to
        // be one. The two values go in as text although their types are given as numbers.
        if (FAILED(hr = services_->GetObject(className, 0, nullptr, definition.put(), nullptr)) ||
            FAILED(hr = definition->GetMethod(method, 0, signature.put(), nullptr)) || !signature ||
            FAILED(hr = signature->SpawnInstance(0, input.put())) ||
            FAILED(hr = input->Put(L"Timeout", 0, timeout.get(), CIM_UINT32)) ||
            FAILED(hr = input->Put(L"Brightness", 0, brightness.get(), CIM_UINT8)) ||
            FAILED(hr = methods[0]->Get(L"__PATH", 0, path.get(), nullptr, nullptr)))
            return hr;
        // An object without a path gives a null variant here, which has no string to pass on.
        if (V_VT(path.get()) != VT_BSTR) return E_UNEXPECTED;
        // The instance is named by its path, and the input goes along as a separate object. No
        // output is asked for.
        return services_->ExecMethod(V_BSTR(path.get()), method, 0, nullptr, input.get(), nullptr, nullptr);
    }

    // Released before com_ and machine_, since a derived class's members are destroyed before
    // those of its base.
    ovel::ComPtr<IWbemServices> services_;
};

TEST_F(PanelBrightness, InstancesWhileThePanelHasThem) {
    // An empty list shows two things: the query succeeded, as Values would otherwise add "failed",
    // and there are no instances.
    EXPECT_TRUE(Values(services_.get(), L"Select * from WmiMonitorBrightness", L"CurrentBrightness").empty());
    EXPECT_TRUE(Values(services_.get(), L"Select * from WmiMonitorBrightnessMethods", L"InstanceName").empty());

    // Any non-zero value makes the instances appear; it is not a count.
    simnb::SetDword(kWmi, L"WmiMonitorBrightness", 1);
    simnb::SetDword(kWmi, L"CurrentBrightness", 40);
    simnb::SetDword(kWmi, L"Levels", 3);
    const BYTE levels[] = {10, 50, 100};
    simnb::SetBinary(kWmi, L"Level", levels, sizeof levels);
    HRESULT hr = S_OK;
    auto found = Query(services_.get(), L"Select * from WmiMonitorBrightness", hr);
    ASSERT_EQ(found.size(), 1u);
    // CurrentBrightness has to arrive as a single byte, while Levels arrives as VT_I4.
    EXPECT_EQ(Describe(found[0].get(), L"CurrentBrightness"), kByte + L"40");
    EXPECT_EQ(Describe(found[0].get(), L"Levels"), kI4 + L"3");
    Variant level;
    ASSERT_EQ(found[0]->Get(L"Level", 0, level.get(), nullptr, nullptr), WBEM_S_NO_ERROR);
    // The array type is checked first, because the data is read as plain bytes below.
    ASSERT_EQ(V_VT(level.get()), VT_ARRAY | VT_UI1);
    BYTE* bytes = nullptr;
    ASSERT_EQ(::SafeArrayAccessData(V_ARRAY(level.get()), reinterpret_cast<void**>(&bytes)), S_OK);
    // The bytes belong to the array and are copied into a vector for the comparison before access
    // to them ends.
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 3), std::vector<BYTE>(levels, levels + 3));
    ::SafeArrayUnaccessData(V_ARRAY(level.get()));
    auto methods = Query(services_.get(), L"Select * from WmiMonitorBrightnessMethods", hr);
    ASSERT_EQ(methods.size(), 1u);
    Variant active;
    ASSERT_EQ(methods[0]->Get(L"Active", 0, active.get(), nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(V_VT(active.get()), VT_BOOL);
    // VARIANT_TRUE is -1, so a server that sent 1 would fail here.
    EXPECT_EQ(V_BOOL(active.get()), VARIANT_TRUE);
}

TEST_F(PanelBrightness, SetBrightnessRecordsAndMovesThePanel) {
    EXPECT_TRUE(FAILED(SetBrightness(L"57")));  // no panel instance
    simnb::SetDword(kWmi, L"WmiMonitorBrightness", 1);
    EXPECT_EQ(SetBrightness(L"57"), WBEM_S_NO_ERROR);
    EXPECT_EQ(SetBrightness(L"100"), WBEM_S_NO_ERROR);
    // Both calls are recorded in order, while CurrentBrightness keeps only the last value, 100.
    EXPECT_EQ(simnb::GetLines(kWmi, L"WmiSetBrightness"), (std::vector<std::wstring>{L"57", L"100"}));
    EXPECT_EQ(simnb::GetDword(kWmi, L"CurrentBrightness", 0), 100u);

    simnb::SetDword(kWmi, L"WmiSetBrightnessFails", 1);
    // The refused 20 must leave no trace: still two recorded lines, and the brightness still at
    // 100.
    EXPECT_TRUE(FAILED(SetBrightness(L"20")));
    EXPECT_EQ(simnb::GetLines(kWmi, L"WmiSetBrightness").size(), 2u);
    EXPECT_EQ(simnb::GetDword(kWmi, L"CurrentBrightness", 0), 100u);
}

}  // namespace
