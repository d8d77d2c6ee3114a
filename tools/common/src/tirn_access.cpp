/*
 * Picks a TIRN library for the running Windows, loads it and passes request buffers to it, one
 * call at a time across the processes that share a named semaphore. Load resolves the entry points
 * and settles loaded_, which Call checks before it uses a function pointer. IsFunctionSupported
 * and SendProbe build a probe request and go through Call. Release drops the module, the pointers
 * and the semaphore, and the destructor runs it too.
 */
#include <ovel/tools/tirn_access.h>

#include <ovel/library_loader.h>
#include <ovel/tirn/probe.h>
#include <ovel/unique_handle.h>

#include <sddl.h>

#include <cstdio>

namespace ovel::tools {

namespace {

template <typename Fn>
Fn Entry(HMODULE module, const char* name) noexcept {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

bool WindowsVersion(DWORD& major, DWORD& minor) noexcept {
    OSVERSIONINFOW info = {};
    // GetVersionExW fails unless the size is filled in first. From Windows 8.1 on it reports 6.2
    // to a program whose manifest does not name the newer system.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
    major = info.dwMajorVersion;
    minor = info.dwMinorVersion;
    return true;
}

// Holds the semaphore for one library call.
class SemaphoreHold {
public:
    // A null semaphore or a failed wait leaves held_ false, so the destructor gives back a count
    // only if one was taken.
    explicit SemaphoreHold(HANDLE semaphore) noexcept
        : semaphore_(semaphore), held_(semaphore && ::WaitForSingleObject(semaphore, INFINITE) == WAIT_OBJECT_0) {}
    ~SemaphoreHold() {
        if (held_) ::ReleaseSemaphore(semaphore_, 1, nullptr);
    }
    // A copy would release the same count twice.
    SemaphoreHold(const SemaphoreHold&) = delete;
    SemaphoreHold& operator=(const SemaphoreHold&) = delete;

private:
    HANDLE semaphore_;
    bool held_;
};

}  // namespace

TirnLibraryChoice TirnLibraryFor(TirnLibraryRule rule, DWORD major, DWORD minor) noexcept {
    if (rule == TirnLibraryRule::FastBootTools) {
        // 6.1 gives TIRN3.dll; 5.1 and 6.2 both fall through to TIRN2.dll, so this rule has a file
        // for every version.
        if (major >= 6 && minor == 1) return {L"TIRN3.dll", false};
        return {L"TIRN2.dll", false};
    }
    // Under the other rule 5.1 has no library, 6.2 takes WTIRN.dll, and 10.0 reaches the last line
    // because its minor number is 0. A failed version query arrives as 0.0 and ends here as well.
    if (major < 6) return {nullptr, false};
    if (minor == 2) return {L"WTIRN.dll", true};
    if (minor == 1) return {L"TIRN3.dll", false};
    return {L"TIRN2.dll", false};
}

HANDLE OpenOrCreateTirvSemaphore() noexcept {
    // Elevated and ordinary tools of the session must both be able to wait
    // for it and release it; nobody may do more through the list.
    constexpr wchar_t kAccessList[] = L"D:P(A;;0x00100002;;;SY)(A;;0x00100002;;;IU)";
    UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAccessList, SDDL_REVISION_1, descriptor.put(),
                                                                 nullptr)) {
        ::OutputDebugStringW(L"Tirv_Sema: access list not built");
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
    // The count of 1 lets one holder in at a time. If the name exists already, it is opened and
    // the counts and access list are ignored. The Ex form names the access it wants;
    // CreateSemaphoreW would ask for full access, which the list does not grant.
    HANDLE semaphore = ::CreateSemaphoreExW(&attributes, 1, 1, kTirvSemaphoreName, 0, kTirvSemaphoreAccess);
    if (!semaphore) {
        wchar_t line[64];
        std::swprintf(line, 64, L"Tirv_Sema not opened err:%lu", ::GetLastError());
        ::OutputDebugStringW(line);
    }
    descriptor.reset();
    return semaphore;
}

TirnAccess::TirnAccess(TirnLibraryRule rule) noexcept : rule_(rule), semaphore_(OpenOrCreateTirvSemaphore()) {}

TirnAccess::~TirnAccess() { Release(); }

// Starts from success and clears loaded_ at the first step that fails. A repeated call keeps the
// module but looks up the entry points and initialises the library again.
int TirnAccess::Load() noexcept {
    loaded_ = 1;
    DWORD major = 0, minor = 0;
    WindowsVersion(major, minor);
    const TirnLibraryChoice choice = TirnLibraryFor(rule_, major, minor);
    if (!choice.file) {
        loaded_ = 0;
        return loaded_;
    }
    if (!module_) module_.reset(ovel::LoadSuiteLibrary(choice.file));
    if (module_) {
        initBiosInterface_ = Entry<InitBIOSInterfaceFn>(module_.get(), "InitBIOSInterface");
        callBiosInterface_ = Entry<CallBIOSInterfaceFn>(module_.get(), "CallBIOSInterface");
        if (choice.windows8) getBiosMode_ = Entry<GetBiosModeFn>(module_.get(), "GetBiosMode");
    }
    // A missing entry point counts as a missing library.
    if (!module_ || !initBiosInterface_ || !callBiosInterface_ || (choice.windows8 && !getBiosMode_)) {
        if (rule_ == TirnLibraryRule::FastBootTools) {
            wchar_t line[64];
            std::swprintf(line, 64, L"Can not load TIRN Dll err:%lu", module_ ? ERROR_PROC_NOT_FOUND : ::GetLastError());
            ::OutputDebugStringW(line);
        }
        loaded_ = 0;
        return loaded_;
    }
    // Just the low byte is judged: 0x0102 counts as 2. Values other than 1, 2 and 4 pass as
    // success.
    switch (initBiosInterface_() & 0xFF) {
        case 2: ::OutputDebugStringW(L"MEMIO LOAD ERROR"); loaded_ = 0; break;
        case 1: ::OutputDebugStringW(L"EZBOX_NOTSUPPORT"); loaded_ = 0; break;
        case 4: ::OutputDebugStringW(L"DRIVER_NOT_INSTALLED"); loaded_ = 0; break;
        default: break;
    }
    if (loaded_ == 1 && choice.windows8) {
        int mode = 0;
        // Zero means failure here, unlike in Call's result, where IsFunctionSupported takes 0 as
        // success. The mode itself is not used.
        if (getBiosMode_(&mode) == 0) {
            ::OutputDebugStringW(L"WTIRN GetBiosMode false.");
            loaded_ = 0;
        }
    }
    return loaded_;
}

int TirnAccess::Call(int function, unsigned char* request) noexcept {
    if (loaded_ != 1 || !request) return kTirnNotLoaded;
    SemaphoreHold hold(semaphore_.get());
    return callBiosInterface_(function, request);
}

bool TirnAccess::IsFunctionSupported(int function) noexcept {
    unsigned char request[kTirnRequestSize] = {};
    tirn::WriteProbeRequest(request);
    // The answer comes back in the same buffer, so it is examined only after the call has returned
    // 0.
    return Call(function, request) == 0 && tirn::IsProbeAnswer(request);
}

void TirnAccess::SendProbe(int function) noexcept {
    unsigned char request[kTirnRequestSize] = {};
    tirn::WriteProbeRequest(request);
    static_cast<void>(Call(function, request));
}

void TirnAccess::Release() noexcept {
    // The function pointers lead into the module and must not outlive it.
    module_.reset();
    initBiosInterface_ = nullptr;
    callBiosInterface_ = nullptr;
    getBiosMode_ = nullptr;
    loaded_ = 0;
    semaphore_.reset();
}

}  // namespace ovel::tools
