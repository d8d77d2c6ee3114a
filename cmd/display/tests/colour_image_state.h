// Windows out of the maker's audit state for the life of the object, as the
// colour tests need it (the movie colour window tracks no player in audit
// state): the set-up state "IMAGE_STATE_COMPLETE", and afterwards the value
// and key as they were. The holder takes the prefix's machine-state lock.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace colourtest {

class ScopedCompleteImageState {
public:
    ScopedCompleteImageState() {
        HKEY key = nullptr;
        keyExisted_ = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key) ::RegCloseKey(key);
        wchar_t text[128] = {};
        DWORD size = sizeof text;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, kKey, kValue, RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS)
            saved_ = text;
        Set(L"IMAGE_STATE_COMPLETE");
    }
    ~ScopedCompleteImageState() {
        if (saved_) Set(*saved_);
        else if (keyExisted_) ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, kValue);
        else ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
    }
    ScopedCompleteImageState(const ScopedCompleteImageState&) = delete;
    ScopedCompleteImageState& operator=(const ScopedCompleteImageState&) = delete;

private:
    static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State";
    static constexpr wchar_t kValue[] = L"ImageState";

    static void Set(const std::wstring& state) {
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, kValue, REG_SZ, state.c_str(),
                          static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)));
    }

    std::optional<std::wstring> saved_;
    bool keyExisted_ = false;
};

}  // namespace colourtest
