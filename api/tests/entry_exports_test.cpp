// The command modules export what the entry table gives each of them, and
// no other command function: an entry added to the table without its .def
// line, or a .def line left over, shows here.
#include <ovelcmd/entries.h>

#include <testsupport/process.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The command functions a module file exports (OVELCMD_* and the module
// type), read from its export directory; empty when the file is missing or
// has none. The engine also exports the wired-network records' operations.
std::set<std::string> CommandExports(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(IMAGE_DOS_HEADER)) return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(file.data() + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    // A relative address as a pointer into the file, or null outside every section.
    auto at = [&](DWORD rva) -> const char* {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return file.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(at(dir.VirtualAddress));
    if (!dir.VirtualAddress || !exports) return names;
    const auto* name_rvas = reinterpret_cast<const DWORD*>(at(exports->AddressOfNames));
    for (DWORD i = 0; name_rvas && i < exports->NumberOfNames; ++i) {
        const char* name = at(name_rvas[i]);
        if (!name) continue;
        if (std::strncmp(name, "OVELCMD_", 8) == 0 || std::strcmp(name, "GetOvelSettingsModuleType") == 0)
            names.insert(name);
    }
    return names;
}

#define OVELCMD_TEST_EXPORT_NAME(result, name, params, args) "OVELCMD_" #name,

TEST(EntryTable, EachCommandModuleExportsItsEntriesAlone) {
    struct Case {
        const wchar_t* file;
        std::set<std::string> names;
    } cases[] = {
        {L"OvelSettingsCmd.dll", {"GetOvelSettingsModuleType", OVELCMD_ENGINE_ENTRIES(OVELCMD_TEST_EXPORT_NAME)}},
        {L"OvelSettingsCmdWrapper.dll",
         {"OVELCMD_Init", "OVELCMD_Exit", "OVELCMD_ModuleInit", OVELCMD_BINDER_ENTRIES(OVELCMD_TEST_EXPORT_NAME)}},
        {L"OvelSettingsCmdClient.dll", {"GetOvelSettingsModuleType", OVELCMD_CLIENT_ENTRIES(OVELCMD_TEST_EXPORT_NAME)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::QuoteArg(c.file));
        EXPECT_EQ(CommandExports(testsupport::SuiteDir() + c.file), c.names);
    }
}

}  // namespace
