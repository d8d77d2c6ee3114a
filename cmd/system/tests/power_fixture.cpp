/*
 * Sets up a simulated machine for the power tests, runs engine commands on it and reads back what
 * they did. SetUp empties the eco values and the shared models, builds the catalogue and then
 * resolves the models, so a test that changes schemes later calls InitModels to resolve them
 * again. Scheme lists, BIOS words and call logs live in the simulated state, while scheme values
 * go through the Windows power functions. Timer commands are driven by hand-made WM_TIMER
 * messages.
 */
#include "power_fixture.h"

#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include "power_seams.h"

#include <powrprof.h>

#include <cwctype>

namespace ecotest {

namespace {

// Learns the framework's tick procedure from a timer of its own: every Timer
// is set on the timer window with the same procedure.
class ProbeTimer : public Timer {
public:
    void OnTimer() override {}
};

// WM_TIMER carries the address of its timer procedure in lParam, so one real tick of the probe
// reveals it. The answer is kept for the whole process; a run without a tick returns 0 and leaves
// the next call to try again.
LPARAM TickProcedure() {
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    ProbeTimer probe;
    probe.StartTimer(1);
    HWND window = Timer::GetWindow();
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (!procedure && ::GetTickCount() - start < 30000) {
        // The messages are taken off the queue and not dispatched, so a tick of another timer that
        // is due during the probe is dropped here.
        while (::PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

GUID GuidOf(const std::wstring& text) { return ovelcmd::StringToGuid(text); }

}  // namespace

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring Braced(const wchar_t* bare) { return L"{" + std::wstring(bare) + L"}"; }

void Tick(Timer& timer, int count) {
    const LPARAM procedure = TickProcedure();
    ASSERT_NE(procedure, 0) << "the timer window's tick procedure";
    for (int i = 0; i < count; ++i) {
        MSG tick = {};
        tick.hwnd = Timer::GetWindow();
        tick.message = WM_TIMER;
        tick.wParam = timer.GetTimerId();
        // DispatchMessageW calls the procedure in lParam of a WM_TIMER message directly, so the
        // tick has run on this thread when the call returns.
        tick.lParam = procedure;
        tick.time = ::GetTickCount();
        ::DispatchMessageW(&tick);
    }
}

Timer& TimerOf(OVELCMD_HANDLE command) {
    Command* instance = ovelcmd::LookupCommand(command).get();
    // A cast across from Command to Timer. It gives null for a null instance as well as for a
    // command without a Timer part.
    Timer* timer = dynamic_cast<Timer*>(instance);
    if (!timer) throw std::runtime_error("not a timer command");
    return *timer;
}

void PowerTest::ClearEcoValues() {
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEcoKey);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kHubKey, L"PowerScheme");
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSpeedUpKey, L"PowerScheme");
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSpeedUpKey, L"Mode");
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI");
}

void PowerTest::SetUp() {
    ClearEcoValues();
    ovelcmd::seams::ForgetWmiBrightnessSupport();
    SetPc(Pc::Notebook);
    ActiveScheme();  // the simulated machine's Windows schemes
    ovelcmd::TheEcoDataTimers() = {};
    ovelcmd::ThePowerPlanModel() = {};
    ovelcmd::ThePowerAndDisplayModel() = {};
    ovelcmd::BuildCommandCatalogue();
    InitModels();
    // Cleared last, because the steps above may log calls of their own and a test counts from an
    // empty log.
    ClearPowerCalls();
    ClearBiosCalls();
}

void PowerTest::TearDown() {
    OVELCMD_Release();
    // Latest first, so the value found before the test comes back.
    for (auto it = savedBatteryManager_.rbegin(); it != savedBatteryManager_.rend(); ++it) {
        if (it->value) testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, it->name, *it->value);
        else testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kBatteryKey, it->name);
    }
    ovelcmd::TheEcoDataTimers() = {};
    ClearEcoValues();
}

void PowerTest::SetPc(Pc pc) {
    // AppendLine adds to what is there, so without the deletion a second call would keep the
    // earlier chassis type as well.
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(static_cast<int>(pc)));
    ovelcmd::InitPcModelInfo();
}

void PowerTest::SetSchemes(const std::vector<std::wstring>& schemes) {
    std::wstring list;
    for (const std::wstring& s : schemes) {
        if (!list.empty()) list += L";";
        list += Lower(s);
        const std::wstring lower = Lower(s);
        // The three Windows schemes are left alone; a further one needs a base and a name. For
        // kUserScheme, substr(1, 8) skips the brace and gives the name Scheme 11111111.
        if (lower != kBalanced && lower != kHighPerformance && lower != kPowerSaver) {
            simnb::SetString(L"PowerSchemes", lower + L"/Base", kBalanced);
            simnb::SetString(L"PowerSchemes", lower + L"/Name", L"Scheme " + lower.substr(1, 8));
        }
    }
    simnb::SetString(L"PowerSchemes", L"Schemes", list);
}

std::vector<std::wstring> PowerTest::Schemes() {
    std::vector<std::wstring> schemes;
    GUID scheme;
    for (unsigned long i = 0; ovelcmd::EnumerateScheme(i, scheme); ++i) schemes.push_back(Lower(ovelcmd::GuidToString(scheme)));
    return schemes;
}

std::wstring PowerTest::ActiveScheme() { return Lower(ovelcmd::ActiveSchemeText()); }

void PowerTest::SetActiveScheme(const std::wstring& scheme) {
    ASSERT_TRUE(ovelcmd::ActivateSchemeText(scheme)) << scheme;
    ClearPowerCalls();
}

std::vector<std::wstring> PowerTest::PowerCalls() { return simnb::GetLines(L"PowerSchemes", L"Calls"); }
void PowerTest::ClearPowerCalls() { simnb::DeleteValue(L"PowerSchemes", L"Calls"); }

std::optional<DWORD> PowerTest::SchemeValue(const std::wstring& scheme, const wchar_t* subgroup,
                                            const wchar_t* setting, bool ac) {
    const GUID s = GuidOf(scheme), g = GuidOf(subgroup), v = GuidOf(setting);
    DWORD value = 0;
    const DWORD status = ac ? ::PowerReadACValueIndex(nullptr, &s, &g, &v, &value)
                            : ::PowerReadDCValueIndex(nullptr, &s, &g, &v, &value);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}

void PowerTest::SetSchemeValue(const std::wstring& scheme, const wchar_t* subgroup, const wchar_t* setting, bool ac,
                               DWORD value) {
    const GUID s = GuidOf(scheme), g = GuidOf(subgroup), v = GuidOf(setting);
    const DWORD status = ac ? ::PowerWriteACValueIndex(nullptr, &s, &g, &v, value)
                            : ::PowerWriteDCValueIndex(nullptr, &s, &g, &v, value);
    ASSERT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS));
    ClearPowerCalls();
}

// Adds to the schemes present, so a second call would list both twice. The list takes braced texts
// and the registry bare ones. The models are not resolved here; that is left to InitModels.
void PowerTest::InstallKorvaneSchemes() {
    std::vector<std::wstring> schemes = Schemes();
    schemes.push_back(Braced(kKorvaneMode));
    schemes.push_back(Braced(kKorvaneEco));
    SetSchemes(schemes);
    SetBatteryManagerValue(L"KorvaneMode", kKorvaneMode);
    SetBatteryManagerValue(L"KorvaneEcoMode", kKorvaneEco);
}

void PowerTest::SetBatteryManagerValue(const wchar_t* name, const std::wstring& value) {
    // The old value is read before the write. Two writes of a name that was absent save nothing
    // and then the first text; undone in reverse, the first text is written and then deleted.
    savedBatteryManager_.push_back({name, testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, name)});
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, name, value);
}

void PowerTest::InitModels() {
    ovelcmd::InitPowerPlan();
    ovelcmd::InitPowerScheme();
}

void PowerTest::SetMeter(std::initializer_list<DWORD> words) {
    int i = 1;
    for (DWORD w : words) simnb::SetDword(L"Bios", L"PowerMeter" + std::to_wstring(i++), w);
}

std::vector<std::wstring> PowerTest::BiosCalls(int function) {
    wchar_t prefix[8];
    // Two upper-case hex digits and a colon, so function 26 selects the lines that start with 1A:.
    swprintf(prefix, 8, L"%02X:", function);
    std::vector<std::wstring> calls;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0 && line.find(L"5A C3") == std::wstring::npos) calls.push_back(line);
    return calls;
}

OVELCMD_HANDLE PowerTest::Push(const wchar_t* name, std::initializer_list<int> params) {
    OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
    EXPECT_NE(command, 0u) << name;
    // EXPECT_NE records the failure without leaving, so a null handle is turned away here before
    // the parameter calls.
    if (!command) return 0;
    int index = 0;
    for (int value : params) OVELCMD_SetParamValue(command, index++, value);
    EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0) << name;
    return command;
}

std::wstring PowerTest::ResultText(OVELCMD_HANDLE command, int index) {
    wchar_t text[256] = {};
    OVELCMD_GetResultString(command, index, text, 256);
    return text;
}

}  // namespace ecotest
