/*
 * Turns the counter into a two-line text and back, moves that text through a small file and works
 * out the next value. Reading falls back to 0 at each failing step, so a lost file looks like a
 * fresh counter.
 */
#include "prompt_counter.h"

#include <cstdio>
#include <cstdlib>

namespace hwfeat {

int ParsePromptCounter(const std::string& text) {
    size_t first_end = text.find('\n');
    if (first_end == std::string::npos) return 0;
    std::string line = text.substr(first_end + 1);
    line = line.substr(0, line.find_first_of("\r\n"));
    // The seven skipped characters are the length of "nValue=", whose spelling is not checked:
    // "nValue=12" has nine characters and yields 12, while a bare "nValue=" yields 0.
    if (line.size() <= 7) return 0;
    // The whole number counts: it grows past four digits.
    return static_cast<int>(std::strtol(line.c_str() + 7, nullptr, 10));
}

std::string FormatPromptCounter(int value) { return "[BatteryLifeExtender]\nnValue=" + std::to_string(value) + "\n"; }

int ReadPromptCounter(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"rt");
    if (!f) return 0;
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0 && text.size() < 4096) text.append(buffer, n);
    fclose(f);
    return ParsePromptCounter(text);
}

void WritePromptCounter(const std::wstring& path, int value) {
    FILE* f = _wfopen(path.c_str(), L"wt");
    if (!f) return;
    std::string text = FormatPromptCounter(value);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

int NextPromptCounter(int counter, const SYSTEM_POWER_STATUS* power) {
    // 255 is "unknown", not a full battery.
    bool charged_on_mains = power && power->ACLineStatus == 1 && power->BatteryLifePercent >= 90 &&
                            power->BatteryLifePercent != 255;
    // 101 raises the hundreds and the units together: 3239 becomes 3340 on a charged machine and
    // 3240 otherwise, and PromptDue accepts both.
    return counter + (charged_on_mains ? 101 : 1);
}

}  // namespace hwfeat
