// The simulated controller's USB HID bridge for one program: started by the
// hid.dll stand-in with the program's process id.
#include "controller.h"

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 1;
    return mxtsim::ServeBridge(static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)));
}
