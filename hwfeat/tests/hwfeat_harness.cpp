/*
 * Gives each test its own copy of the library in a folder under the temp path, which the
 * destructor empties and removes. Programs and files should be placed there before the first call
 * that needs them, because the library is loaded lazily by Module() and stays loaded until
 * Unload(). The fixture helpers write the radio flags and read back BIOS calls and user values.
 */
#include "hwfeat_harness.h"

#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <cstdio>

namespace hwtest {

PrivateSuite::PrivateSuite(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    dir_ = std::wstring(temp) + L"ovel-" + name + L"\\";
    ::CreateDirectoryW(dir_.c_str(), nullptr);
    EXPECT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"HwFeat.dll").c_str(), (dir_ + L"HwFeat.dll").c_str(), FALSE));
}

PrivateSuite::~PrivateSuite() {
    // Windows refuses to delete a DLL that is still mapped, so the library has to go first.
    Unload();
    WIN32_FIND_DATAW found{};
    ovel::UniqueFindHandle find(::FindFirstFileW((dir_ + L"*").c_str(), &found));
    if (find) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ::DeleteFileW((dir_ + found.cFileName).c_str());
        } while (::FindNextFileW(find.get(), &found));
    }
    // An open search handle keeps the folder in use, so it is closed before the folder is removed.
    find.reset();
    ::RemoveDirectoryW(dir_.c_str());
}

void PrivateSuite::AddProgram(const std::wstring& from, const std::wstring& as) {
    EXPECT_TRUE(::CopyFileW((testsupport::SuiteDir() + from).c_str(), (dir_ + as).c_str(), FALSE)) << from;
}

void PrivateSuite::WriteFile(const std::wstring& name, const std::string& text) {
    FILE* f = _wfopen((dir_ + name).c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string PrivateSuite::ReadFile(const std::wstring& name) const {
    FILE* f = _wfopen((dir_ + name).c_str(), L"rb");
    // A distinct text keeps an absent file apart from an empty one.
    if (!f) return "(missing)";
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

HMODULE PrivateSuite::Module() {
    // The altered search path makes the DLL's dependencies resolve from its own folder instead of
    // the test program's.
    if (!module_) module_ = ::LoadLibraryExW((dir_ + L"HwFeat.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_NE(module_, nullptr);
    return module_;
}

void PrivateSuite::Unload() {
    if (module_) ::FreeLibrary(module_);
    module_ = nullptr;
}

void HwFeatTest::SetPresence(bool wwan, bool bt) {
    testsupport::RegSetDword(HKEY_CURRENT_USER, L"Software\\Korvane\\pdlcore\\wifimanager", L"3G", wwan ? 1 : 0);
    testsupport::RegSetDword(HKEY_CURRENT_USER, L"Software\\Korvane\\pdlcore\\wifimanager", L"BT", bt ? 1 : 0);
}

std::vector<std::wstring> HwFeatTest::BiosCallsOf(int function) const {
    wchar_t prefix[8];
    // Function 0x69 gives "69:", which with its terminator fits the eight characters.
    swprintf(prefix, std::size(prefix), L"%02X:", function);
    std::vector<std::wstring> out;
    for (auto& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

DWORD HwFeatTest::UserDword(const wchar_t* key, const wchar_t* name, DWORD fallback) const {
    return testsupport::RegGetDword(HKEY_CURRENT_USER, key, name).value_or(fallback);
}

}  // namespace hwtest
