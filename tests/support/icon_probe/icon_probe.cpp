// The icon probe: a library that a test makes another process load (a thread
// of that process runs LoadLibrary) to read the icons of one of its windows
// there. Wine answers another process's WM_GETICON, and its class icons,
// with nothing.
#include "icon_probe.h"

namespace {

void AnswerRequest() {
    wchar_t name[64];
    std::swprintf(name, 64, iconprobe::kMappingFormat, ::GetCurrentProcessId());
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!mapping) return;
    if (auto* request = static_cast<iconprobe::Request*>(
            ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(iconprobe::Request)))) {
        HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(request->window));
        // Called, not sent: the window's own thread may be busy or asleep.
        auto shown = [window](WPARAM which) {
            return reinterpret_cast<HICON>(::DefWindowProcW(window, WM_GETICON, which, 0));
        };
        iconprobe::WritePicture(shown(ICON_BIG), request->pictures[iconprobe::kWindowBig]);
        iconprobe::WritePicture(shown(ICON_SMALL), request->pictures[iconprobe::kWindowSmall]);
        iconprobe::WritePicture(reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICON)),
                                request->pictures[iconprobe::kClassBig]);
        iconprobe::WritePicture(reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICONSM)),
                                request->pictures[iconprobe::kClassSmall]);
        ::UnmapViewOfFile(request);
    }
    ::CloseHandle(mapping);
}

}  // namespace

// The work is done on loading; the refusal lets the library go again, so
// the next request loads it afresh.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    AnswerRequest();
    return FALSE;
}
