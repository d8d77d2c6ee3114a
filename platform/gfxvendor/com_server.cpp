/*
 * Writes a COM class's in-process server path, threading model and optional ProgID under
 * HKEY_LOCAL_MACHINE, through one small string-value helper.
 */
#include "com_server.h"

#include <objbase.h>

#include <string>

namespace gfxsim {
namespace {

bool SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    // REG_SZ data is sized in bytes with its terminator: "Both" takes (4 + 1) * 2 = 10.
    return ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

bool RegisterInprocClass(HMODULE module, REFCLSID clsid, const wchar_t* progId) {
    wchar_t path[MAX_PATH] = {};
    if (!::GetModuleFileNameW(module, path, MAX_PATH)) return false;
    wchar_t text[40] = {};
    ::StringFromGUID2(clsid, text, 40);
    const std::wstring key = std::wstring(L"Software\\Classes\\CLSID\\") + text;
    bool ok = SetText(key + L"\\InprocServer32", nullptr, path) &&
              SetText(key + L"\\InprocServer32", L"ThreadingModel", L"Both");
    // SetText stands first, so the ProgID is attempted even after an earlier failure.
    if (progId) ok = SetText(std::wstring(L"Software\\Classes\\") + progId + L"\\CLSID", nullptr, text) && ok;
    return ok;
}

}  // namespace gfxsim
