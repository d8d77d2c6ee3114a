// The maker's model table: which model number a computer's model text names.
#pragma once

#include <cstddef>
#include <string>

namespace ovelcmd {

struct PcModelEntry {
    const char* pattern;  // part of a model name, upper case
    int number;           // 1 to 30
    bool inBiosTable;     // also tested by the BIOS-interface model query
};

struct PcModelTable {
    const PcModelEntry* entries;
    std::size_t count;
};
[[nodiscard]] PcModelTable ModelTable() noexcept;

// The number of the first entry whose pattern the text contains, 0 for none.
// The text is upper-cased first; biosTableOnly tests only the BIOS rows.
[[nodiscard]] int LookUpModelNumber(const std::string& modelText, bool biosTableOnly) noexcept;

// The four model numbers whose key hook is set up differently.
[[nodiscard]] bool IsHookGroupNumber(int number) noexcept;

}  // namespace ovelcmd
