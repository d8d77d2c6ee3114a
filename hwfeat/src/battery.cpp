// The battery life extender, its prompt counter and the model type.
#include "app.h"
#include "prompt_counter.h"

#include <hwfeat/HwFeat.h>

#include <ovel/trace.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace hwfeat {
namespace {

constexpr int kFnFeatureFlags = 0x0B;
constexpr int kFnExtenderRead = 0x65;
constexpr int kFnExtenderWrite = 0x66;
// Inverted: the state is read only while this bit is clear in reply byte 0.
constexpr unsigned char kFlagExtender = 0x08;

std::wstring CounterPath() { return LibraryFolder() + L"conf.ini"; }

}  // namespace
}  // namespace hwfeat

using hwfeat::App;
using hwfeat::BiosCall;

HWFEAT_API int HWFEAT_CALL SetBatteryLifeExtenderEnable(int enable) {
    // Only a missing BIOS library fails. The BIOS's answer is not looked at:
    // the counter follows the request. A switch-on the BIOS did not take
    // leaves the counter at "on" (-1), which the engine's count-file check
    // finds against the BIOS state and undoes.
    if (!App().Call(hwfeat::kFnExtenderWrite, {static_cast<unsigned char>(0x80 + (enable ? 1 : 0))}).made) return 0;
    // The user's "never ask" outlives any switching. Otherwise switching on silences the prompt
    // and switching off restarts the count at 0.
    std::wstring path = hwfeat::CounterPath();
    if (hwfeat::ReadPromptCounter(path) != hwfeat::kPromptNeverAsk)
        hwfeat::WritePromptCounter(path, enable ? hwfeat::kPromptSilenced : 0);
    return 1;
}

// State 2 means that no on/off state is available, and it can come with either result. Flags 0x08
// give state 2 and return 1 without a second call; flags 0x00 and a read reply of 1 give state 1
// and return 1. If either call fails its status, the state is 2 and the return 0.
HWFEAT_API int HWFEAT_CALL GetBatteryLifeExtenderEnableStatus(int* state) {
    int value = 2, result = 0;
    BiosCall flags = App().Call(hwfeat::kFnFeatureFlags);
    if (flags.StatusOk()) {
        result = 1;
        if (!(flags[0] & hwfeat::kFlagExtender)) {
            BiosCall c = App().Call(hwfeat::kFnExtenderRead, {0x80});
            if (!c.StatusOk()) result = 0;
            else if (c[0] == hwfeat::kBiosRefused) value = 2;
            else value = c[0] == 1 ? 1 : 0;
        }
    }
    if (state) *state = value;
    return result;
}

// Asking has a side effect: unless the counter is negative, each call rewrites it, so an extra
// call moves the prompt's timing. When the prompt is due, the count starts again at 0 and 1 is
// returned once.
HWFEAT_API int HWFEAT_CALL GetBatteryLifeExtenderPopupStatus(void) {
    std::wstring path = hwfeat::CounterPath();
    int counter = hwfeat::ReadPromptCounter(path);
    if (counter < 0) return 0;
    if (hwfeat::PromptDue(counter)) {
        hwfeat::WritePromptCounter(path, 0);
        return 1;
    }
    SYSTEM_POWER_STATUS power{};
    bool read = ::GetSystemPowerStatus(&power) != FALSE;
    // A failed power query is passed on as null rather than as a zeroed structure, which would
    // look like a real reading.
    hwfeat::WritePromptCounter(path, hwfeat::NextPromptCounter(counter, read ? &power : nullptr));
    return 0;
}

HWFEAT_API int HWFEAT_CALL SetBatteryLifeExtenderDoNotAskMe(void) {
    hwfeat::WritePromptCounter(hwfeat::CounterPath(), hwfeat::kPromptNeverAsk);
    return 1;
}

// Types are 1 for NP, 2 for AIO and 3 for DT. The comparison is case-sensitive, so "aio", like a
// missing entry, gives 0 and fails.
HWFEAT_API int HWFEAT_CALL GetModelSkuType(int* type) {
    int value = 0, result = 0;
    std::wstring path = hwfeat::LibraryFolder() + L"ModelType.ini";
    // Opened only to tell a missing file, which counts as NP, from a missing entry;
    // GetPrivateProfileStringW returns the default text for both.
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) {
        value = 1;
        result = 1;
        ovel::Trace(L"MODEL_SKU_TYPE_NP");
    } else {
        fclose(f);
        wchar_t status[100] = {};
        ::GetPrivateProfileStringW(L"ModelType", L"Status", L"", status, 100, path.c_str());
        std::wstring s = status;
        if (s == L"AIO") {
            value = 2;
            ovel::Trace(L"MODEL_SKU_TYPE_AIO");
        } else if (s == L"DT") {
            value = 3;
            ovel::Trace(L"MODEL_SKU_TYPE_DT");
        } else if (s == L"NP") {
            value = 1;
            ovel::Trace(L"MODEL_SKU_TYPE_NP");
        } else {
            ovel::Trace(L"MODEL_SKU_TYPE_NOTDEFINE");
        }
        result = value != 0 ? 1 : 0;
    }
    if (type) *type = value;
    return result;
}
