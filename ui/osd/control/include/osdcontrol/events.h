// Command events as the command client hands them to the XML monitors.
#pragma once

#include <string>
#include <vector>

namespace osd {

struct CommandEvent {
    std::string name;
    std::vector<std::string> results;

    // Result i as a decimal integer (leading blanks and a sign allowed,
    // digits up to the first other character, taken modulo 2^32); 0 when
    // missing or without digits.
    [[nodiscard]] int Result(size_t index) const;
};

// The message's name and results; empty when the text is not a command
// message.
CommandEvent ReadCommandEvent(const char* xml);

int ParseResultNumber(const std::string& text);

inline constexpr char kRestartServer[] = "RestartServer";

}  // namespace osd
