// The apartment for a thread that creates an in-process COM class: the
// multithreaded one where the class's registration lets the object live
// there, else the single-threaded one.
#pragma once

#include <ovel/registry.h>
#include <ovel/text.h>

#include <objbase.h>
#include <windows.h>

#include <string>
#include <string_view>

namespace ovel {

// COINIT_MULTITHREADED for a class registered "Both" or "Free" (letter case
// aside): such an object is made in the caller's multithreaded apartment
// and its interfaces are used directly. Anything else ("Apartment",
// "Neutral", no value) gives COINIT_APARTMENTTHREADED: from a multithreaded
// apartment that object would be reached only through marshalled
// interfaces, which a custom interface without a proxy does not have.
inline DWORD ApartmentForThreadingModel(std::wstring_view model) noexcept {
    return EqualsNoCase(model, L"Both") || EqualsNoCase(model, L"Free") ? COINIT_MULTITHREADED
                                                                       : COINIT_APARTMENTTHREADED;
}

// The ThreadingModel of the class's InprocServer32 registration, as COM
// reads it; empty when there is none.
inline std::wstring RegisteredThreadingModel(const CLSID& cls) {
    wchar_t id[40] = {};
    if (::StringFromGUID2(cls, id, static_cast<int>(std::size(id))) == 0) return {};
    const std::wstring subKey = std::wstring(L"CLSID\\") + id + L"\\InprocServer32";
    const UniqueRegKey key = OpenRegistryKey(HKEY_CLASSES_ROOT, subKey.c_str());
    if (!key) return {};
    return ReadRegistryText(key.get(), L"ThreadingModel", 64 * sizeof(wchar_t), RegistryTextType::kSz)
        .value_or(std::wstring());
}

}  // namespace ovel
