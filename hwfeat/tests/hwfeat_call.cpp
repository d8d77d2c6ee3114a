// hwfeat_call: calls one export of HwFeat (linked as the suite links it) in
// a process of its own, for tests that watch its debugger output.
//   hwfeat_call <export> [number]
// Exit code: the export's result; 100 for an unknown export.
#include <hwfeat/HwFeat.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 100;
    std::wstring name = argv[1];
    int arg = argc > 2 ? static_cast<int>(wcstol(argv[2], nullptr, 0)) : 0;
    int state = -5;
    int result = 100;
    if (name == L"CheckTirnSupport") result = CheckTirnSupport(arg);
    else if (name == L"GetEtiquetteMode") result = GetEtiquetteMode(&state);
    else if (name == L"GetWirelessWanEnableStatus") result = GetWirelessWanEnableStatus(&state);
    else if (name == L"GetAmbientLightSensorEnableStatus") result = GetAmbientLightSensorEnableStatus(&state);
    else if (name == L"SetKeyboardBacklitLevel") result = SetKeyboardBacklitLevel(arg, 0);
    else if (name == L"GetModelSkuType") result = GetModelSkuType(&state);
    printf("%d %d\n", result, state);
    return result;
}
