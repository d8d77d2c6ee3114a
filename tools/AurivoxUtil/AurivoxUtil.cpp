// AurivoxUtil: asks the audio-effect COM server whether it supports the
// extended effects and stores the answer as "AurivoxExtentionSupport"
// (32-bit registry view). No output; exit code 0.
#include <ovel/com_ptr.h>
#include <ovel/hwcall_contract.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <windows.h>

namespace {

constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";

void StoreSupport(DWORD support) {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kResultsKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueExW(key.get(), L"AurivoxExtentionSupport", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&support),
                     sizeof support);
}

void Probe() {
    ovel::hwcall::IAudioEffectSupport* object = nullptr;
    if (FAILED(::CoCreateInstance(ovel::hwcall::kAudioEffectSupportClass, nullptr, CLSCTX_ALL,
                                  ovel::hwcall::kAudioEffectSupport, reinterpret_cast<void**>(&object))) ||
        !object)
        return;
    int support = 0;
    // A failed query is stored as no support.
    if (FAILED(object->GetExtendedSupport(&support))) support = 0;
    StoreSupport(static_cast<DWORD>(support));
    object->Release();
}

}  // namespace

int wmain() {
    {
        const ovel::ComScope com(COINIT_APARTMENTTHREADED);
        Probe();
    }
    return 0;
}
