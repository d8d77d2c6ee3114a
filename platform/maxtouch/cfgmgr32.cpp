// Stand-in of Windows' cfgmgr32.dll for the simulated touch-controller
// bridge: the device-interface list holds the bridge alone (or nothing when
// it is absent); device nodes and their properties are not known.
// The functions are defined here, not imported.
#define CMAPI
#include "controller.h"

#include <cfgmgr32.h>

#include <cwchar>

namespace {

// The list: each path with its null, then one more null.
std::wstring InterfaceList() {
    const std::wstring path = mxtsim::DevicePath(::GetCurrentProcessId());
    return path.empty() ? std::wstring(1, L'\0') : path + L'\0' + L'\0';
}

}  // namespace

extern "C" {

CONFIGRET WINAPI CM_Get_Device_Interface_List_SizeW(PULONG length, LPGUID, DEVINSTID_W, ULONG) {
    if (!length) return CR_INVALID_POINTER;
    *length = static_cast<ULONG>(InterfaceList().size());
    return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_Interface_ListW(LPGUID, DEVINSTID_W, PWCHAR buffer, ULONG length, ULONG) {
    if (!buffer) return CR_INVALID_POINTER;
    const std::wstring list = InterfaceList();
    if (length < list.size()) return CR_BUFFER_SMALL;
    std::wmemcpy(buffer, list.data(), list.size());
    return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_Interface_PropertyW(LPCWSTR, const DEVPROPKEY*, DEVPROPTYPE* type, PBYTE,
                                                   PULONG size, ULONG) {
    if (type) *type = 0;
    if (size) *size = 0;
    return CR_NO_SUCH_VALUE;
}

CONFIGRET WINAPI CM_Locate_DevNodeW(PDEVINST node, DEVINSTID_W, ULONG) {
    if (node) *node = 0;
    return CR_NO_SUCH_DEVNODE;
}

CONFIGRET WINAPI CM_Get_Parent(PDEVINST parent, DEVINST, ULONG) {
    if (parent) *parent = 0;
    return CR_NO_SUCH_DEVNODE;
}

CONFIGRET WINAPI CM_Get_DevNode_PropertyW(DEVINST, const DEVPROPKEY*, DEVPROPTYPE* type, PBYTE, PULONG size,
                                          ULONG) {
    if (type) *type = 0;
    if (size) *size = 0;
    return CR_NO_SUCH_DEVNODE;
}

}  // extern "C"
