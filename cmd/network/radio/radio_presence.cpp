/*
 * Decides whether a supported Bluetooth module or 3G modem is present by comparing the machine's
 * devices with ids from a list file. ModuleListPath finds the file and ReadModuleList parses it;
 * the ids are then matched against WMI device ids or, for Bluetooth, also looked up under the USB
 * registry key. A missing or empty list means no match, not an error. The folder setting is the
 * only shared state and has its own lock.
 */
#include <ovelcmd/network/radio.h>

#include <ovelcmd/engine/wmi_query.h>

#include <ovel/module_path.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>

namespace ovelcmd {

namespace {

constexpr wchar_t kBluetoothQuery[] =
    L"SELECT * FROM Win32_PNPEntity WHERE ClassGuid = '{e0cbf06c-cd8b-4647-bb8a-263b43f0f974}'";
constexpr wchar_t kUsbQuery[] =
    L"SELECT * FROM Win32_PNPEntity WHERE ClassGuid = '{36fc9e60-c465-11cf-8056-444553540000}'";
constexpr wchar_t kUsbEnumKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\";
// Larger files, over 1,048,576 bytes, count as unreadable; the limit also keeps the size within
// the DWORD that ReadFile takes.
constexpr DWORD kListFileLimit = 1u << 20;

std::mutex g_folder_lock;
std::wstring g_folder;

// The cast is needed because isspace is undefined for negative values, which a plain char above
// 127 can have.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool ReadWholeFile(const std::wstring& path, std::string& out) {
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kListFileLimit) return false;
    out.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!out.empty() && !::ReadFile(file.get(), out.data(), static_cast<DWORD>(out.size()), &read, nullptr))
        return false;
    // Cuts the buffer to the bytes really read, so no zero padding reaches the parser.
    out.resize(read);
    return true;
}

bool MatchWmi(const wchar_t* listFile, const wchar_t* query) {
    const std::vector<std::wstring> ids = ReadModuleList(ModuleListPath(listFile));
    // Without ids nothing could match, so the WMI query is skipped.
    if (ids.empty()) return false;
    std::vector<std::wstring> devices;
    if (wmi::TextValues(query, L"DeviceID", devices) == wmi::Status::NoLocator)
        ::OutputDebugStringW(L"fail: Instantiation of IWbemLocator - CoCreateInstance()");
    bool matched = false;
    for (const std::wstring& device : devices)
        if (DeviceIdMatches(device, ids)) matched = true;
    return matched;
}

}  // namespace

std::vector<std::wstring> ReadModuleList(const std::wstring& path) {
    std::vector<std::wstring> ids;
    std::string text;
    if (!ReadWholeFile(path, text)) return ids;
    std::size_t at = 0;
    auto nextWord = [&]() -> std::string {
        while (at < text.size() && IsBlank(text[at])) ++at;
        const std::size_t from = at;
        while (at < text.size() && !IsBlank(text[at])) ++at;
        return text.substr(from, at - from);
    };
    const std::string countText = nextWord();
    // Only plain digits are accepted, so "-3" or "+3" gives an empty list.
    if (countText.empty() || countText.find_first_not_of("0123456789") != std::string::npos) return ids;
    // A count too large for the type becomes the largest value, and the loop then stops at the end
    // of the text.
    const unsigned long count = std::strtoul(countText.c_str(), nullptr, 10);
    for (unsigned long i = 0; i < count; ++i) {
        const std::string word = nextWord();
        if (word.empty()) break;  // the file ends before the count
        std::wstring id = ovel::WidenAnsi(word);
        // A skipped id still uses up one of the count: with a count of 2, an overlong id followed
        // by A and B yields just A.
        if (id.empty() || id.size() > static_cast<std::size_t>(kModuleIdMaxChars)) continue;
        ids.push_back(std::move(id));
    }
    return ids;
}

std::wstring ModuleListPath(const wchar_t* fileName) {
    std::wstring folder;
    {
        std::lock_guard<std::mutex> hold(g_folder_lock);
        folder = g_folder;
    }
    // With no folder set, the address of this function identifies the module whose folder is used.
    if (folder.empty())
        folder = ovel::WithoutTrailingSlash(ovel::ModuleFolderOf(reinterpret_cast<const void*>(&ModuleListPath)));
    return folder + L"\\" + fileName;
}

void SetModuleListFolder(const std::wstring& folder) {
    std::lock_guard<std::mutex> hold(g_folder_lock);
    g_folder = ovel::WithoutTrailingSlash(folder);
}

bool DeviceIdMatches(const std::wstring& deviceId, const std::vector<std::wstring>& ids) {
    // Tested before the list, so no list id can bring an excluded device back.
    if (deviceId.find(L"VEN_8086") != std::wstring::npos || deviceId.find(L"ROOT_HUB") != std::wstring::npos)
        return false;
    for (const std::wstring& id : ids)
        if (deviceId.find(id) != std::wstring::npos) return true;
    return false;
}

bool DetectBluetoothModuleWmi() { return MatchWmi(kBluetoothModuleList, kBluetoothQuery); }
bool DetectModem3GModule() { return MatchWmi(kModem3GModuleList, kUsbQuery); }

bool DetectBluetoothModuleRegistry() {
    for (const std::wstring& id : ReadModuleList(ModuleListPath(kBluetoothModuleList))) {
        // Keeps the first 17 characters, so "VID_1234&PID_5678&REV_0100" looks up the key
        // "VID_1234&PID_5678"; a shorter id is used whole.
        const std::wstring key = kUsbEnumKey + id.substr(0, kUsbPairChars);
        ovel::UniqueRegKey device;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, device.put()) != ERROR_SUCCESS) continue;
        wchar_t instance[256] = {};
        DWORD chars = 256;
        // Index 0 asks for the first instance subkey; a device key without one fails here and the
        // next id is tried.
        if (::RegEnumKeyExW(device.get(), 0, instance, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        ovel::UniqueRegKey control;
        // Windows keeps "Control" only for a device instance that is present.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (key + L"\\" + instance + L"\\Control").c_str(), 0, KEY_READ,
                            control.put()) == ERROR_SUCCESS)
            return true;
    }
    return false;
}

}  // namespace ovelcmd
