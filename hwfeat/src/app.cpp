/*
 * Holds the library's single application object, through which the exported functions reach the
 * BIOS. A request goes through Call, which loads and initialises the BIOS-interface library on
 * demand, copies the request bytes into a zeroed buffer and hands back status and reply together.
 * The radio flags and the light-sensor monitor are likewise set up at first use, one behind a once
 * flag, the other behind a mutex. DllMain records whether the process is ending, and the
 * destructor relies on that to decide whether to release anything.
 */
#include "app.h"

#include "registry.h"
#include "sensor_monitor.h"

#include <ovel/library_loader.h>
#include <ovel/module_path.h>
#include <ovel/tirn/probe.h>
#include <ovel/trace.h>

#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace hwfeat {
namespace {

HwFeatApp theApp;

// Null when the library lacks the export, so a result must be tested before it is called. The step
// through void* keeps GCC from warning about a cast between unrelated function types.
template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

HwFeatApp& App() { return theApp; }

std::wstring LibraryFolder() { return ovel::ModuleFolderOf(reinterpret_cast<const void*>(&LibraryFolder)); }

HwFeatApp::HwFeatApp() = default;

// Not in the constructor: it runs under the loader lock, and in a process of
// the local system finding the user's hive looks the user's account up.
void HwFeatApp::ReadPresence() {
    wwan_present_ = ReadUserDword(kWifiManagerKey, L"3G", 0, true).value_or(0) == 1;
    bt_present_ = ReadUserDword(kWifiManagerKey, L"BT", 0, true).value_or(0) == 1;
}

bool HwFeatApp::WwanPresent() {
    // Both flags come from one read, whichever is asked for first; a later change in the registry
    // is not seen until the library is loaded again.
    std::call_once(presence_read_, [this] { ReadPresence(); });
    return wwan_present_;
}

bool HwFeatApp::BtPresent() {
    std::call_once(presence_read_, [this] { ReadPresence(); });
    return bt_present_;
}

HwFeatApp::~HwFeatApp() {
    // At process exit the other threads are gone and other modules may be
    // torn down already: nothing is released then.
    if (process_ending_) return;
    if (module_) ::FreeLibrary(module_);
    if (com_state_ != -1) {
        if (sensor_monitor_) sensor_monitor_->Shutdown();
        sensor_monitor_.reset();
        // Only the thread that initialised COM may undo it.
        if (com_state_ == S_OK && com_thread_ == ::GetCurrentThreadId()) ::CoUninitialize();
    }
}

int HwFeatApp::LoadBiosInterface() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    // Windows 6.1 gets TIRN3.dll, 6.2 gets WTIRN.dll and other versions keep this default.
    // GetVersionExW reports 6.2 on later Windows too when the program's manifest does not declare
    // support for them.
    const wchar_t* file = L"TIRN2.dll";
    bool windows8 = false;
    if (version.dwMajorVersion >= 6 && version.dwMinorVersion == 2) {
        file = L"WTIRN.dll";
        windows8 = true;
    } else if (version.dwMajorVersion >= 6 && version.dwMinorVersion == 1) {
        file = L"TIRN3.dll";
    }
    module_ = ovel::LoadSuiteLibrary(file);
    if (!module_) {
        ovel::TraceFormat(L"Can not load TIRN Dll err:%d", static_cast<int>(::GetLastError()));
        return 0;
    }
    init_entry_ = Entry<InitBIOSInterfaceFn>(module_, "InitBIOSInterface");
    call_entry_ = Entry<CallBIOSInterfaceFn>(module_, "CallBIOSInterface");
    if (!init_entry_) return 0;
    // Only the low byte counts: 0x0102 gives 2 and fails, while 0 or 3 goes on.
    int low = init_entry_() & 0xFF;
    if (low == 1 || low == 2 || low == 4) return 0;
    if (!windows8) return 1;
    mode_entry_ = Entry<GetBiosModeFn>(module_, "GetBiosMode");
    // Stays 0 when the export is missing, which then counts as not ready.
    int mode = 0;
    if (mode_entry_) mode_entry_(&mode);
    if (mode != 0) return 1;
    ovel::Trace(L"WTIRN GetBiosMode false.");
    return 0;
}

void HwFeatApp::LoadIfNeeded() {
    std::lock_guard<std::mutex> lock(load_lock_);
    // The lock keeps two first callers from loading twice. A failed load leaves module_ null, so
    // the next call tries again.
    if (!module_) LoadBiosInterface();
}

BiosCall HwFeatApp::Call(int function, std::initializer_list<unsigned char> request) {
    BiosCall call;
    LoadIfNeeded();
    if (!call_entry_) return call;
    // Request and reply share the buffer: a byte the BIOS does not write still holds what was
    // sent. Request bytes beyond the eleventh are dropped.
    size_t i = 0;
    for (unsigned char b : request)
        if (i < call.reply.size()) call.reply[i++] = b;
    call.status = call_entry_(function, call.reply.data());
    call.made = true;
    return call;
}

int HwFeatApp::CheckBiosResult(int status) {
    if (status == 0) return 1;
    if (status >= 10 && module_) {
        if (auto text_entry = Entry<GetTirnErrorMsgWFn>(module_, "GetTirnErrorMsgW")) {
            wchar_t text[tirn::kErrorTextCapacity] = {};
            text_entry(status, text, tirn::kErrorTextCapacity);
        }
    }
    return 0;
}

bool HwFeatApp::Probe(int function) {
    BiosRequestBuffer request{};
    tirn::WriteProbeRequest(request.data());
    BiosCall call = Call(function, {request[0], request[1]});
    return call.StatusOk() && tirn::IsProbeAnswer(call.reply.data());
}

AmbientLightSensorMonitor* HwFeatApp::SensorMonitor() {
    std::lock_guard<std::mutex> lock(sensor_lock_);
    // -1 means COM was not tried yet. Whatever CoInitializeEx returns replaces it, so this block
    // runs once even when COM fails.
    if (com_state_ == -1) {
        com_state_ = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        com_thread_ = ::GetCurrentThreadId();
        ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        sensor_monitor_ = std::make_unique<AmbientLightSensorMonitor>();
        sensor_monitor_->Initialize();
    }
    return sensor_monitor_.get();
}

}  // namespace hwfeat

// On detach, a non-null reserved means the process is terminating and a null one means
// FreeLibrary; only in the second case does the destructor release its resources.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    // Runs before the static objects are destroyed.
    if (reason == DLL_PROCESS_DETACH && reserved) hwfeat::HwFeatApp::SetProcessEnding();
    return TRUE;
}
