/*
 * Turns command messages into XML text and back, and moves such text in and out of memory views.
 * Writing joins escaped elements directly. Reading uses TinyXML, with the raw text prepared first:
 * ParseRoot checks the nesting, wraps blank contents and parses, and ReadChildren then copies the
 * root's children into the message. Read wants the expected root name and takes all fields, while
 * ReadRequest accepts any root name but is stricter about the rest of the text and takes only the
 * request fields.
 */
#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/text.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace xmlcmd {

namespace {

// Index of the '>' that closes the tag opened at text[open] (quoted
// attribute values skipped), or text.size() when it is not closed.
std::size_t TagEnd(std::string_view text, std::size_t open) {
    // quote holds the open quote character, or 0 outside a value. With b="x>y"> after the tag
    // name, the first '>' lies inside the quotes and the index of the second is returned.
    std::size_t j = open + 1;
    char quote = 0;
    while (j < text.size() && (quote || text[j] != '>')) {
        // Only the same character closes a value, so an apostrophe inside double quotes is plain
        // content.
        if (quote && text[j] == quote)
            quote = 0;
        else if (!quote && (text[j] == '"' || text[j] == '\''))
            quote = text[j];
        ++j;
    }
    return j;
}

// The end tag as a whole: escaped character data (an SSID, say) may hold
// "/OvelSettingsCmd" but never "</".
constexpr std::string_view kClosingTag = "</OvelSettingsCmd";
constexpr std::size_t kUnreadableLength = 16;
// A message nests two deep; the parser recurses once per level.
constexpr std::size_t kMaxNesting = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Ignores case for ASCII letters only; other bytes must match exactly, whatever the locale.
// Returns the first match, or npos.
std::size_t FindNoCase(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && Lower(text[i + k]) == Lower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

// TinyXML drops a text node made only of blanks, so "<Param> </Param>" would
// read as an empty text. Such contents are handed to it as CDATA, which it
// keeps as they are.
std::string ProtectBlankTexts(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out += text[i++];
            continue;
        }
        const std::size_t j = TagEnd(text, i);
        if (j >= text.size()) {
            // A tag that is never closed is copied as it stands, which leaves the verdict on it to
            // the parser.
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, j - i + 1));
        // Only a start tag can open a blank content. The character after '<' rules out end tags,
        // comments and declarations, and the one before '>' rules out empty elements.
        const bool start_tag =
            i + 1 < j && text[i + 1] != '/' && text[i + 1] != '!' && text[i + 1] != '?' && text[j - 1] != '/';
        i = j + 1;
        if (!start_tag) continue;
        std::size_t k = i;
        while (k < text.size() && IsBlank(text[k])) ++k;
        // Wraps only when at least one blank stands directly before an end tag. Blanks followed by
        // a child element or by other text are copied unchanged by the next rounds of the loop.
        if (k > i && text.substr(k, 2) == "</") {
            out += "<![CDATA[";
            out.append(text.substr(i, k - i));
            out += "]]>";
            i = k;
        }
    }
    return out;
}

// The text of the element's first child node, when that is a text.
const char* ElementText(const TiXmlElement* element) {
    // CDATA is also a text node in TinyXML, so the blanks wrapped by ProtectBlankTexts come back
    // here. Null means that the element is empty or starts with something other than text.
    const TiXmlNode* child = element->FirstChild();
    if (!child || !child->ToText()) return nullptr;
    return child->Value();
}

// Request makes ReadChildren pass over Result and Event elements.
enum class ReadMode { Full, Request };

// Whether no element in the text nests deeper than `limit`, counted on the
// raw text before the recursive parser sees it. Comments, CDATA sections,
// declarations and quoted attribute values do not count.
bool NestingWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t i = 0;
    // Moves i behind the end mark, or to the end of the text when the mark is missing, which ends
    // the scan.
    auto skip_past = [&](std::string_view end) {
        const std::size_t at = text.find(end, i);
        i = at == std::string_view::npos ? text.size() : at + end.size();
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA must be tested before TagEnd runs: an apostrophe inside them would
        // look like an opening quote, and the real tags after it would be skipped.
        if (text.substr(i, 4) == "<!--") {
            skip_past("-->");
            continue;
        }
        if (text.substr(i, 9) == "<![CDATA[") {
            skip_past("]]>");
            continue;
        }
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        const bool other = i + 1 < text.size() && (text[i + 1] == '!' || text[i + 1] == '?');
        const std::size_t j = TagEnd(text, i);
        const bool empty_element = j < text.size() && text[j - 1] == '/';
        if (closing) {
            // A stray end tag must not take depth below zero: the unsigned count would wrap to a
            // huge value.
            if (depth > 0) --depth;
        } else if (!other && !empty_element && ++depth > limit) {
            // With a limit of 2, a third start tag while two elements are open raises depth to 3
            // and ends the scan.
            return false;
        }
        // For an unclosed tag j is text.size(), so i passes the end and the loop stops.
        i = j + 1;
    }
    return true;
}

// Whether every "&" outside comments, CDATA sections and processing
// instructions starts a predefined entity or a character reference. The
// parser takes any other "&" as plain text, although the text is then not
// well-formed.
bool ReferencesDefined(std::string_view text) {
    constexpr std::string_view kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    std::size_t i = 0;
    auto skip_past = [&](std::string_view end) {
        const std::size_t at = text.find(end, i);
        i = at == std::string_view::npos ? text.size() : at + end.size();
    };
    while (i < text.size()) {
        if (text.substr(i, 4) == "<!--") {
            skip_past("-->");
            continue;
        }
        if (text.substr(i, 9) == "<![CDATA[") {
            skip_past("]]>");
            continue;
        }
        if (text.substr(i, 2) == "<?") {
            skip_past("?>");
            continue;
        }
        if (text[i] != '&') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        bool known = std::any_of(std::begin(kNamed), std::end(kNamed),
                                 [&](std::string_view named) { return rest.substr(0, named.size()) == named; });
        if (!known && rest.substr(0, 2) == "&#") {
            const bool hex = rest.substr(0, 3) == "&#x";
            // k starts behind the prefix, at 2 for decimal and 3 for hexadecimal. For "&#x41;" it
            // runs from 3 to 5, where the semicolon stands, so the reference is accepted. "&#;"
            // has no digit, k stays at first, and it is refused.
            std::size_t k = hex ? 3 : 2;
            const std::size_t first = k;
            while (k < rest.size() && ((rest[k] >= '0' && rest[k] <= '9') ||
                                       (hex && ((rest[k] >= 'a' && rest[k] <= 'f') || (rest[k] >= 'A' && rest[k] <= 'F')))))
                ++k;
            known = k > first && k < rest.size() && rest[k] == ';';
        }
        if (!known) return false;
        // Stepping over the '&' alone is enough, as the rest of an accepted reference holds no '&'
        // or '<'.
        ++i;
    }
    return true;
}

// The root element, or null when the text is not well-formed or nests too
// deep. `alone` also demands that the element is the text's only node, with
// nothing but blanks after it.
const TiXmlElement* ParseRoot(TiXmlDocument& doc, std::string_view text, bool alone) {
    if (!NestingWithin(text, kMaxNesting)) return nullptr;
    // Texts cross unchanged: blanks are never condensed.
    TiXmlBase::SetCondenseWhiteSpace(false);
    // rest will point into this string, so it must live until the check for trailing blanks is
    // done.
    const std::string prepared = ProtectBlankTexts(text);
    // Where parsing stopped: null at the end of the text, else at the first
    // thing after the last node that is not markup.
    const char* rest = doc.Parse(prepared.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error()) return nullptr;
    // The element belongs to doc, so callers must keep doc alive while they use the result.
    const TiXmlElement* root = doc.FirstChildElement();
    if (!alone) return root;
    // A declaration or comment before the root makes FirstChild differ from it, and any node after
    // it shows up as NextSibling; both are refused.
    if (!root || doc.FirstChild() != root || root->NextSibling()) return nullptr;
    while (rest && IsBlank(*rest)) ++rest;
    return !rest || *rest == '\0' ? root : nullptr;
}

// Elements with other names are ignored. List entries are added in document order, and of several
// Name or PID elements the last one with text wins.
void ReadChildren(const TiXmlElement* root, XmlCmdMessage& message, ReadMode mode) {
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string_view name = e->Value() ? e->Value() : "";
        const char* value = ElementText(e);
        if (ovel::EqualsNoCase(name, "Name")) {
            if (value) message.Name = value;
        } else if (ovel::EqualsNoCase(name, "PID")) {
            if (value) message.PID = value;
        } else if (ovel::EqualsNoCase(name, "Param")) {
            // An element without text still adds an empty entry, so the parameters after it keep
            // their positions.
            message.Params.emplace_back(value ? value : "");
        } else if (mode == ReadMode::Full && ovel::EqualsNoCase(name, "Result")) {
            message.Results.emplace_back(value ? value : "");
        } else if (mode == ReadMode::Full && ovel::EqualsNoCase(name, "Event")) {
            message.Events.emplace_back(value ? value : "");
        }
    }
}

// Only text is escaped. The tag is written as given and must be a plain element name.
void AppendElement(std::string& out, const char* tag, std::string_view text) {
    out += '<';
    out += tag;
    out += '>';
    out += EscapeText(text);
    out += "</";
    out += tag;
    out += '>';
}

}  // namespace

std::string FormatNumber(int value) { return std::to_string(static_cast<std::uint32_t>(value)); }

int ParseNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // Unsigned arithmetic makes overflow well defined. "-1" gives 1, then 0 - 1 = 4294967295,
    // which reads as -1; the text "4294967295" ends at the same value.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(static_cast<std::int32_t>(value));
}

// Works in one pass, so the '&' of an inserted entity is not escaped again. Quotes stay as they
// are, because AppendElement puts the text between tags and not into an attribute.
std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

std::string CutReceivedText(const void* view, std::size_t size) {
    if (!view || size == 0) return {};
    const char* bytes = static_cast<const char*>(view);
    // The search is limited to size, since the view need not contain a NUL; without one the whole
    // view is taken as text.
    const void* nul = std::memchr(bytes, '\0', size);
    std::string_view text(bytes, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size);
    const std::size_t at = FindNoCase(text, kClosingTag);
    if (at == std::string_view::npos) return std::string(text.substr(0, kUnreadableLength));
    // kClosingTag lacks the final '>', hence the + 1. A match at 40 keeps 40 + 17 + 1 = 58
    // characters; the minimum covers a text that ends before the '>'.
    return std::string(text.substr(0, std::min(text.size(), at + kClosingTag.size() + 1)));
}

bool HasClosingTag(std::string_view text) { return FindNoCase(text, kClosingTag) != std::string_view::npos; }

bool PlaceText(void* view, std::size_t size, std::string_view text) {
    if (!view || size == 0) return false;
    char* bytes = static_cast<char*>(view);
    // The NUL needs a byte too: a view of 100 bytes takes 99 characters but not 100.
    if (text.size() + 1 > size) {
        bytes[0] = '\0';
        return false;
    }
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    return true;
}

}  // namespace xmlcmd

void XmlCmdMessage::Clear() {
    Params.clear();
    Results.clear();
    Events.clear();
}

void XmlCmdMessage::AddParam(int value) { Params.push_back(xmlcmd::FormatNumber(value)); }
void XmlCmdMessage::AddParam(std::string text) { Params.push_back(std::move(text)); }
void XmlCmdMessage::AddResult(int value) { Results.push_back(xmlcmd::FormatNumber(value)); }
void XmlCmdMessage::AddResult(std::string text) { Results.push_back(std::move(text)); }
void XmlCmdMessage::AddEvent(int value) { Events.push_back(xmlcmd::FormatNumber(value)); }
void XmlCmdMessage::AddEvent(std::string text) { Events.push_back(std::move(text)); }

int XmlCmdMessage::ParamValue(std::size_t index) const {
    return index < Params.size() ? xmlcmd::ParseNumber(Params[index]) : 0;
}

std::string XmlCmdMessage::ParamText(std::size_t index) const {
    return index < Params.size() ? Params[index] : std::string();
}

int XmlCmdMessage::FirstResultValue() const { return Results.empty() ? 0 : xmlcmd::ParseNumber(Results.front()); }

std::string XmlCmdMessage::FirstResultText() const { return Results.empty() ? std::string() : Results.front(); }

std::string XmlCmdMessage::Write() const {
    std::string out;
    out.reserve(64 + Name.size() + PID.size());
    // This name, kRootElement and kClosingTag must stay the same, or Read and CutReceivedText no
    // longer recognise what is written here.
    out += "<OvelSettingsCmd>";
    xmlcmd::AppendElement(out, "Name", Name);
    if (!PID.empty()) xmlcmd::AppendElement(out, "PID", PID);
    // Entries are written in list order, which is what lets the receiver find a parameter by its
    // position.
    for (const std::string& text : Params) xmlcmd::AppendElement(out, "Param", text);
    for (const std::string& text : Results) xmlcmd::AppendElement(out, "Result", text);
    for (const std::string& text : Events) xmlcmd::AppendElement(out, "Event", text);
    out += "</OvelSettingsCmd>";
    return out;
}

bool XmlCmdMessage::Read(std::string_view text) {
    Clear();
    TiXmlDocument doc;
    const TiXmlElement* root = xmlcmd::ParseRoot(doc, text, false);
    if (!root || !root->Value() || !ovel::EqualsNoCase(std::string_view(root->Value()), xmlcmd::kRootElement))
        return false;
    // The texts are copied into the message, so nothing in it depends on doc after the return.
    xmlcmd::ReadChildren(root, *this, xmlcmd::ReadMode::Full);
    return true;
}

bool XmlCmdMessage::ReadRequest(std::string_view text) {
    Clear();
    Name.clear();
    PID.clear();
    // Only requests get this check; Read goes straight to ParseRoot and so tolerates a bare '&'.
    if (!xmlcmd::ReferencesDefined(text)) return false;
    TiXmlDocument doc;
    const TiXmlElement* root = xmlcmd::ParseRoot(doc, text, true);
    if (!root) return false;
    xmlcmd::ReadChildren(root, *this, xmlcmd::ReadMode::Request);
    return true;
}
