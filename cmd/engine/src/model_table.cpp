/*
 * Turns a model text into a model number by searching it for known patterns, and tells whether a
 * number belongs to a small fixed group. LookUpModelNumber walks the same constant table that
 * ModelTable hands out. Its 0 for an unknown model is the number of no row and lies outside the
 * group, so the result can go straight into IsHookGroupNumber.
 */
#include <ovelcmd/engine/model_table.h>

#include <cctype>
#include <iterator>
#include <new>

namespace ovelcmd {

namespace {

// Tried in this order, first match wins. The BIOS rows are the shorter table
// of the BIOS model query (model numbers 1 to 26); the other rows catch the
// texts that only WMI reports and the later models.
constexpr PcModelEntry kModels[] = {
    {"KN200A", 1, true},    {"KN200B", 1, true},    {"KN200C", 1, true},    {"KN300E", 2, true},
    {"KN305E", 2, true},    {"KN300V", 3, true},    {"KN350V", 4, true},    {"KN355V", 4, true},
    {"KN400B", 5, true},    {"KN450R", 6, true},    {"KN450S", 6, true},    {"KN500P", 7, true},
    {"KN520U", 8, true},    {"KN520Z", 8, true},    {"KN530U", 9, true},    {"KN535U", 9, true},
    {"KN-530U", 9, false},  {"KN540U", 10, true},   {"KN600B", 11, true},   {"KN700Z", 12, true},
    {"700Z5", 12, false},   {"KN700G", 13, true},   {"KN770Z", 14, true},   {"KN800S", 15, true},
    {"KN800G", 15, true},   {"KN900X1", 16, true},  {"KN900X3", 17, true},  {"900X3C", 17, false},
    {"KN900X4", 18, true},  {"KX100S", 19, true},   {"KX110S", 19, true},   {"KX300S", 20, true},
    {"KX300T", 20, true},   {"KX310S", 21, true},   {"KX350X", 22, true},   {"KX400T", 23, true},
    {"KX500T", 24, true},   {"KX500S", 24, true},   {"KX700T", 25, true},   {"KX-700T", 25, false},
    {"KX700Q", 26, true},   {"KN300E", 2, false},   {"KA100", 27, false},   {"KA110", 27, false},
    {"KA200", 28, false},   {"KA300", 29, false},   {"KA310", 29, false},   {"KA400", 30, false},
};

constexpr int kHookGroup[] = {12, 14, 17, 18};

}  // namespace

PcModelTable ModelTable() noexcept { return {kModels, std::size(kModels)}; }

// A pattern may stand anywhere in the text, in either case. "kx-700t" misses the KX700T row
// because of its hyphen, then matches KX-700T and gives 25; with biosTableOnly that row is skipped
// and the result is 0.
int LookUpModelNumber(const std::string& modelText, bool biosTableOnly) noexcept {
    try {
        std::string upper = modelText;
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // can hold. Only the text is raised, so new patterns must be written in upper case.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const PcModelEntry& entry : kModels) {
            if (biosTableOnly && !entry.inBiosTable) continue;
            if (upper.find(entry.pattern) != std::string::npos) return entry.number;
        }
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

bool IsHookGroupNumber(int number) noexcept {
    for (int member : kHookGroup) {
        if (member == number) return true;
    }
    return false;
}

}  // namespace ovelcmd
