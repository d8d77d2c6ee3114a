/*
 * Turns the XML text of a command into a name and a list of result strings, which are read as
 * numbers on demand.
 */
#include <osdcontrol/events.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <cstdint>

namespace osd {

// Stops at the first non-digit: " -12ab" gives -12 and empty text gives 0. Unsigned arithmetic
// lets overflow wrap.
int ParseResultNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int CommandEvent::Result(size_t index) const {
    return index < results.size() ? ParseResultNumber(results[index]) : 0;
}

// Null or unreadable XML yields an event without a name or results.
CommandEvent ReadCommandEvent(const char* xml) {
    CommandEvent event;
    XmlCmdMessage message;
    if (xml && message.Read(xml)) {
        event.name = message.Name;
        event.results = message.Results;
    }
    return event;
}

}  // namespace osd
