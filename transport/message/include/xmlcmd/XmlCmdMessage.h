// One message of the command transport: a request, its reply, an event
// notification or the client's "RestartServer" notice, and its XML text:
//
//   <OvelSettingsCmd><Name>..</Name>[<PID>..</PID>]<Param>..</Param>...
//   <Result>..</Result>...<Event>..</Event>...</OvelSettingsCmd>
//
// Texts are narrow text in the system's ANSI code page. Numbers are written
// as the unsigned decimal text of their 32-bit pattern and read back to the
// same value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class XmlCmdMessage {
public:
    std::string Name;
    std::string PID;  // no message of the suite fills it; left out when empty
    std::vector<std::string> Params;
    std::vector<std::string> Results;
    std::vector<std::string> Events;

    // Empties the three lists (not Name or PID).
    void Clear();

    void AddParam(int value);
    void AddParam(std::string text);
    void AddResult(int value);
    void AddResult(std::string text);
    void AddEvent(int value);
    void AddEvent(std::string text);

    // A list entry by position as a number (0 when missing) or a text
    // (empty when missing).
    [[nodiscard]] int ParamValue(std::size_t index) const;
    [[nodiscard]] std::string ParamText(std::size_t index) const;
    [[nodiscard]] int FirstResultValue() const;
    [[nodiscard]] std::string FirstResultText() const;

    // The XML text: no declaration, no line breaks, no attributes.
    [[nodiscard]] std::string Write() const;

    // Full read (replies, notifications, XML monitors): clears the lists,
    // then takes the first top-level element, which must be named
    // OvelSettingsCmd (any case), and its Name, PID, Param, Result and Event
    // children (any case). False, with the lists empty, when the text is not
    // well-formed, nests deeper than 16 elements, or the root has another name.
    bool Read(std::string_view text);
    // Request read (the command server): clears the record and takes Name, PID
    // and Param from the top-level element, whatever its name. False, with the
    // record empty, unless the text is that one element alone (blanks after
    // it allowed), well-formed and nested at most 16 deep.
    bool ReadRequest(std::string_view text);
};

namespace xmlcmd {

constexpr const char* kRootElement = "OvelSettingsCmd";

// "%u" of the 32-bit pattern: -1 gives "4294967295".
std::string FormatNumber(int value);
// Optional '-', then decimal digits modulo 2^32, read as a signed 32-bit
// number; stops at the first other character; empty gives 0.
int ParseNumber(std::string_view text);
// XML character data: & < > become &amp; &lt; &gt;.
std::string EscapeText(std::string_view text);

// A text taken out of a named mapping's view of `size` bytes: up to the first
// NUL (never beyond `size`), then cut after the first closing root tag. When
// there is no closing tag only the first 16 characters remain, which no read
// accepts.
std::string CutReceivedText(const void* view, std::size_t size);
// True when the text holds the closing root tag (a complete message).
bool HasClosingTag(std::string_view text);
// Writes the text and its terminating NUL at the start of the view. A text
// that does not fit leaves an empty text there and gives false: a reader then
// finds no message, never a shortened one.
bool PlaceText(void* view, std::size_t size, std::string_view text);

}  // namespace xmlcmd
