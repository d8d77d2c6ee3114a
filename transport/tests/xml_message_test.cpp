// The command message's XML form, its readers and the received-text rules.
#include <xmlcmd/XmlCmdMessage.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The parameters are taken by value and moved in, so a braced list can be passed directly. PID,
// results and events stay as a new message has them, and a test that needs a reply adds its
// results afterwards.
XmlCmdMessage Request(const char* name, std::vector<std::string> params) {
    XmlCmdMessage m;
    m.Name = name;
    m.Params = std::move(params);
    return m;
}

TEST(XmlCmdMessageWrite, RequestAndReplyAreWrittenExactly) {
    XmlCmdMessage m;
    m.Name = "OVELCMD_GetResultValue";
    m.AddParam(300);
    m.AddParam(0);
    EXPECT_EQ(m.Write(),
              "<OvelSettingsCmd><Name>OVELCMD_GetResultValue</Name><Param>300</Param><Param>0</Param>"
              "</OvelSettingsCmd>");
    // Writing leaves the message as it was: a result added after the first Write shows up in the
    // second, behind the same two parameters.
    m.AddResult(1);
    EXPECT_EQ(m.Write(),
              "<OvelSettingsCmd><Name>OVELCMD_GetResultValue</Name><Param>300</Param><Param>0</Param>"
              "<Result>1</Result></OvelSettingsCmd>");
}

TEST(XmlCmdMessageWrite, ElementsInOrderPidOnlyWhenSetEmptyTextsKept) {
    XmlCmdMessage m;
    m.Name = "TestCmd::Notify";
    // Added in the reverse of the written order. Write groups by kind, so Param, Result, Event
    // come out in that order whatever the order of the calls.
    m.AddEvent("e");
    m.AddResult("");
    m.AddParam("p");
    EXPECT_EQ(m.Write(),
              "<OvelSettingsCmd><Name>TestCmd::Notify</Name><Param>p</Param><Result></Result><Event>e</Event>"
              "</OvelSettingsCmd>");
    m.PID = "42";
    // 17 is the length of "<OvelSettingsCmd>", so Name follows the root tag at once. The searched
    // text runs on into "<Param>" to pin PID between the name and the first parameter.
    EXPECT_EQ(m.Write().find("<Name>TestCmd::Notify</Name><PID>42</PID><Param>"), 17u);
}

TEST(XmlCmdMessageWrite, OnlyTheThreeCharactersAreEscaped) {
    EXPECT_EQ(xmlcmd::EscapeText("a<b & c>d \"q\" 'a'"), "a&lt;b &amp; c&gt;d \"q\" 'a'");
    // Each character is escaped once: the & that begins "&lt;" must not itself become "&amp;", or
    // the reader would get back "&lt;" instead of "<".
    XmlCmdMessage m = Request("N", {"x<&>y"});
    EXPECT_NE(m.Write().find("<Param>x&lt;&amp;&gt;y</Param>"), std::string::npos);
}

TEST(XmlCmdMessageNumbers, WrittenUnsignedAndReadBackTo32Bits) {
    // Negative values are written as their 32-bit unsigned pattern, so -1 becomes 2^32 - 1 =
    // 4294967295, and reading wraps that back to -1. INT_MIN and INT_MAX are the two values on
    // either side of the sign bit.
    struct Case {
        int value;
        const char* text;
    } cases[] = {{5, "5"}, {0, "0"}, {-1, "4294967295"}, {INT_MIN, "2147483648"}, {INT_MAX, "2147483647"}};
    for (const Case& c : cases) {
        EXPECT_EQ(xmlcmd::FormatNumber(c.value), c.text);
        EXPECT_EQ(xmlcmd::ParseNumber(c.text), c.value) << c.text;
    }
}

TEST(XmlCmdMessageNumbers, ReadingStopsAtTheFirstOtherCharacter) {
    // One leading minus is accepted, though FormatNumber writes none for the negative values
    // above; a plus or a blank already stops the reading and leaves 0. Larger numbers wrap modulo
    // 2^32: 99999999999 - 23 * 4294967296 = 1215752191. The minus applies after the wrap, so
    // -4294967295 is the negation of -1, which is 1.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"", 0},   {"abc", 0},         {"12abc", 12}, {"-5", -5}, {"4294967296", 0},          {"+5", 0},
                 {" 7", 0}, {"-4294967295", 1}, {"--3", 0},    {"3 4", 3}, {"99999999999", 1215752191}};
    for (const Case& c : cases) EXPECT_EQ(xmlcmd::ParseNumber(c.text), c.value) << '"' << c.text << '"';
    XmlCmdMessage none;
    // A missing result or a parameter index past the end reads as 0 or empty text, so a caller
    // cannot tell it from a real 0 by the value alone.
    EXPECT_EQ(none.FirstResultValue(), 0);
    EXPECT_EQ(none.FirstResultText(), "");
    EXPECT_EQ(none.ParamValue(3), 0);
}

TEST(XmlCmdMessageRead, TextsCrossUnchanged) {
    // Texts that a general XML reader might alter: blank-only content, CR LF pairs (which standard
    // XML turns into a single LF), and bytes that are not valid UTF-8. "&amp; stays text" must be
    // written as "&amp;amp;" to come back with its entity still spelled out, and the empty string
    // must keep its place in the list.
    const std::vector<std::string> texts = {"two  blanks  inside",
                                            "  leading and trailing  ",
                                            " ",
                                            "\t\t",
                                            "line\r\nbreaks\nand\rreturns",
                                            "a<b>&c \"d\" 'e'",
                                            "&amp; stays text",
                                            "",
                                            "\xE9t\xE9 caf\xE9",
                                            "|?!|/?!/|/",
                                            "]]> and <![CDATA[ in text"};
    XmlCmdMessage out;
    out.Name = "N";
    for (const std::string& t : texts) {
        out.AddParam(t);
        out.AddResult(t);
        out.AddEvent(t);
    }
    XmlCmdMessage in;
    ASSERT_TRUE(in.Read(out.Write()));
    EXPECT_EQ(in.Params, texts);
    EXPECT_EQ(in.Results, texts);
    EXPECT_EQ(in.Events, texts);

    XmlCmdMessage request;
    // The return value is not checked here; a refused request would leave Params empty and fail
    // the comparison below.
    request.ReadRequest(out.Write());
    EXPECT_EQ(request.Params, texts);
}

TEST(XmlCmdMessageRead, NamesAreMatchedWithoutRegardToCase) {
    XmlCmdMessage m;
    ASSERT_TRUE(
        m.Read("<ovelsettingscmd><name>x</name><pid>9</pid><param>p</param><result>7</result>"
               "<EVENT>e</EVENT></ovelsettingscmd>"));
    EXPECT_EQ(m.Name, "x");
    EXPECT_EQ(m.PID, "9");
    EXPECT_EQ(m.FirstResultValue(), 7);
    EXPECT_EQ(m.Params, std::vector<std::string>{"p"});
    EXPECT_EQ(m.Events, std::vector<std::string>{"e"});
}

TEST(XmlCmdMessageRead, EmptyElementsKeepPositionsAndPreviousNames) {
    // Filled beforehand to show what a successful Read replaces. The parameter list is emptied
    // although the text has no Param, while an empty Name or PID leaves the earlier value
    // standing.
    XmlCmdMessage m;
    m.Name = "before";
    m.PID = "1";
    m.AddParam("stale");
    ASSERT_TRUE(
        m.Read("<OvelSettingsCmd><Name></Name><PID/><Result/><Result>2</Result><Other>o</Other>"
               "<Result><Inner>i</Inner></Result></OvelSettingsCmd>"));
    EXPECT_EQ(m.Name, "before");
    EXPECT_EQ(m.PID, "1");
    EXPECT_TRUE(m.Params.empty());
    // An empty Result still takes a position, so later results keep their index. The one holding
    // only a child element counts as empty text, and the unknown Other element adds nothing.
    EXPECT_EQ(m.Results, (std::vector<std::string>{"", "2", ""}));
}

TEST(XmlCmdMessageRead, RefusedTextsLeaveTheListsEmpty) {
    for (const char* text :
         {"", "not xml", "<OtherRoot><Result>1</Result></OtherRoot>", "<OvelSettingsCmd><Result>1</Result>",
          "<OvelSettingsCmd><Result>1</Res></OvelSettingsCmd>"}) {
        XmlCmdMessage m;
        // The old result must go even when the text is refused, so that a caller who ignores the
        // return value reads 0 and not the previous reply's result.
        m.AddResult("old");
        EXPECT_FALSE(m.Read(text)) << text;
        EXPECT_TRUE(m.Results.empty()) << text;
        EXPECT_EQ(m.FirstResultValue(), 0);
    }
}

// The root is level 1, so the loops add depth - 1 Param elements: Nested(16) is the root with 15
// of them inside one another. Name sits beside them at level 2 and adds no depth.
std::string Nested(std::size_t depth) {
    std::string text = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name>";
    for (std::size_t i = 1; i < depth; ++i) text += "<Param>";
    for (std::size_t i = 1; i < depth; ++i) text += "</Param>";
    return text + "</OvelSettingsCmd>";
}

// A request is one well-formed element alone, nested at most 16 deep; the
// depth is checked before the recursive parser runs.
TEST(XmlCmdMessageRead, ARequestIsOneWellFormedMessageAlone) {
    const std::string one = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>";
    struct Case {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"one message", one, true},
        {"blanks after it", one + " \r\n", true},
        {"nested 16 deep", Nested(16), true},
        {"nested 17 deep", Nested(17), false},
        {"nested a million deep", Nested(1000000), false},
        {"nesting hidden in a comment does not count", "<A><!--" + std::string(100, '<') + "--></A>", true},
        {"garbage", "\x01\xff garbage <<>>", false},
        {"empty", "", false},
        {"two messages", one + one, false},
        {"text after it", one + "trailing", false},
        {"a comment before it", "<!-- c -->" + one, false},
        {"not closed", "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name>", false},
        {"predefined and character references", "<A>&amp;&lt;&gt;&quot;&apos;&#65;&#x4a;</A>", true},
        {"an & in a CDATA section or a comment", "<A><![CDATA[a & b]]><!-- & --></A>", true},
        {"an undefined entity", "<A>&bogus;</A>", false},
        {"a bare &", "<A>a & b</A>", false},
        {"a reference without its ;", "<A>&amp</A>", false},
        {"a character reference without digits", "<A>&#;&#x;</A>", false},
        {"an undefined entity in an attribute", "<A b=\"&c;\"/>", false},
    };
    for (const Case& c : cases) {
        XmlCmdMessage m;
        // Stale values make the checks for refused texts meaningful: a refused request loses its
        // name too, so no earlier command can be carried out again by mistake.
        m.Name = "old";
        m.AddParam("old");
        EXPECT_EQ(m.ReadRequest(c.text), c.read) << c.what;
        if (!c.read) {
            EXPECT_TRUE(m.Name.empty()) << c.what;
            EXPECT_TRUE(m.Params.empty()) << c.what;
        }
    }
    XmlCmdMessage deep;
    // The same text is refused by Read, which must not recurse through a million levels either.
    EXPECT_FALSE(deep.Read(Nested(1000000))) << "replies and notifications are bounded the same way";
}

TEST(XmlCmdMessageRead, RequestReadTakesAnyRootAndSkipsResults) {
    XmlCmdMessage m;
    // Unlike Read, which refuses a foreign root, a request is taken from any root element. Its
    // Result and Event are passed over without making the request invalid.
    m.ReadRequest(
        "<Other><Name>OVELCMD_GetRootCategory</Name><Param>1</Param><Result>9</Result>"
        "<Event>e</Event></Other>");
    EXPECT_EQ(m.Name, "OVELCMD_GetRootCategory");
    EXPECT_EQ(m.Params, std::vector<std::string>{"1"});
    EXPECT_TRUE(m.Results.empty());
    EXPECT_TRUE(m.Events.empty());
}

// Imitates a fixed-size buffer with leftovers in it. The 'Z' filling means no NUL follows the
// content by chance, and content longer than the buffer is cut off at its size.
std::vector<char> View(std::size_t size, const std::string& content) {
    std::vector<char> view(size, 'Z');
    std::memcpy(view.data(), content.data(), std::min(size, content.size()));
    return view;
}

TEST(XmlCmdMessageCut, AReplyBeforeTheTailOfAnOlderTextIsReadAlone) {
    const std::string older =
        "<OvelSettingsCmd><Name>OVELCMD_GetCommandDesc</Name><Param>1</Param><Result>a long description</Result>"
        "</OvelSettingsCmd>";
    std::vector<char> view = View(1024, older + std::string(1, '\0'));
    XmlCmdMessage reply = Request("OVELCMD_GetParamCount", {"5"});
    reply.AddResult(3);
    const std::string text = reply.Write();
    // The new text has to be the shorter one, otherwise nothing of the older text would remain
    // behind it and the cut would prove nothing.
    ASSERT_LT(text.size(), older.size());
    ASSERT_TRUE(xmlcmd::PlaceText(view.data(), view.size(), text));
    ASSERT_NE(view[text.size() + 1], '\0');  // the older text goes on behind
    EXPECT_EQ(xmlcmd::CutReceivedText(view.data(), view.size()), text);

    // Without the NUL the closing tag still ends the text.
    std::vector<char> raw = View(1024, text + "</Result></OvelSettingsCmd>tail");
    // Two closing tags follow each other here, and the first one ends the text. Cutting at the
    // last would keep a stray "</Result></OvelSettingsCmd>", which is not well formed.
    const std::string cut = xmlcmd::CutReceivedText(raw.data(), raw.size());
    EXPECT_EQ(cut, text);
    XmlCmdMessage read;
    ASSERT_TRUE(read.Read(cut));
    EXPECT_EQ(read.FirstResultValue(), 3);
}

TEST(XmlCmdMessageCut, DataHoldingTheTagNameWithoutItsBracketIsKept) {
    XmlCmdMessage reply = Request("OVELCMD_GetResultString", {"5", "0"});
    // Write turns the > into "&gt;" but leaves "/OvelSettingsCmd" as it is, so a search for the
    // name without "<" would cut inside the result. A "<" in data is always escaped, so the full
    // closing tag cannot appear there.
    reply.AddResult(std::string("10/?!/a/OvelSettingsCmd>b/?!/|?!|"));
    const std::string text = reply.Write();
    std::vector<char> raw = View(1024, text + "tail");
    const std::string cut = xmlcmd::CutReceivedText(raw.data(), raw.size());
    EXPECT_EQ(cut, text);
    XmlCmdMessage read;
    ASSERT_TRUE(read.Read(cut));
    EXPECT_EQ(read.FirstResultText(), "10/?!/a/OvelSettingsCmd>b/?!/|?!|");
}

TEST(XmlCmdMessageCut, WithoutAClosingTagSixteenCharactersRemainAndNoReadAccepts) {
    // The content is 60 characters, so four 'Z' follow it and the buffer holds neither a NUL nor a
    // closing tag.
    std::vector<char> view = View(64, "<OvelSettingsCmd><Name>OVELCMD_GetResultString</Name><Param>");
    const std::string cut = xmlcmd::CutReceivedText(view.data(), view.size());
    // Sixteen characters end just before the root tag's ">", so what remains cannot be parsed as
    // an element.
    EXPECT_EQ(cut, "<OvelSettingsCmd");
    EXPECT_FALSE(xmlcmd::HasClosingTag(cut));
    XmlCmdMessage m;
    EXPECT_FALSE(m.Read(cut));
    EXPECT_EQ(xmlcmd::CutReceivedText(nullptr, 10), "");
}

TEST(XmlCmdMessagePlace, ATextThatDoesNotFitLeavesNoMessage) {
    // The 49-character message is cut to 32, which leaves the buffer full and without a NUL.
    std::vector<char> view = View(32, "<OvelSettingsCmd><Name>x</Name></OvelSettingsCmd>");
    // 31 characters and the NUL fill the 32 bytes exactly; one character more leaves no room for
    // the NUL and is refused.
    EXPECT_TRUE(xmlcmd::PlaceText(view.data(), view.size(), std::string(31, 'a')));
    EXPECT_EQ(view[31], '\0');
    EXPECT_FALSE(xmlcmd::PlaceText(view.data(), view.size(), std::string(32, 'a')));
    // The first byte is cleared on refusal, so a receiver finds an empty text and not the one
    // placed before.
    EXPECT_EQ(view[0], '\0');
    EXPECT_EQ(xmlcmd::CutReceivedText(view.data(), view.size()), "");
}

}  // namespace
