/*
 * Pins down how a command describes itself: its name and text, its three lists of parameters,
 * results and events, and the printed form built from them. Expected texts are compared whole,
 * down to tabs and line breaks, so a change of layout in the library has to be matched here. The
 * last tests cover the entry type and the exception text by themselves.
 */
#include <ovelbase/CommandDesc.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A line break and 45 dashes. kHeader ends with it, and each printed entry then brings its own
// leading line break, so the text has none at its end.
const std::wstring kRule = L"\n" + std::wstring(45, L'-');
const std::wstring kHeader = L"\nParam\tkey\ttype\tdescription" + kRule;

TEST(CommandDesc, FreshDescription) {
    CommandDesc d;
    EXPECT_EQ(d.GetCommandNameW(), L"unknown");
    EXPECT_EQ(d.GetCommandName(), "unknown");
    EXPECT_EQ(d.GetCommandDescW(), L"");
    EXPECT_EQ(d.GetParamCount(), 0);
    EXPECT_EQ(d.GetResultCount(), 0);
    EXPECT_EQ(d.GetEventCount(), 0);
    EXPECT_EQ(d.GetDescW(), L"unknown ()\n");
}

TEST(CommandDesc, TypeNamesOfTypeCodes) {
    const struct {
        int code;
        const wchar_t* name;
    } cases[] = {{0, L"VALUE"},        {1, L"STRING"},   {2, L"VALUE ARRAY"}, {3, L"STRING ARRAY"},
                 {4, L"OBSERVER"},     {7, L"UNKNOWN"},  {-1, L"UNKNOWN"}};
    CommandDesc d;
    // Codes are stored as given, without a range check: 7 and -1 read back unchanged and only
    // their type name turns into UNKNOWN.
    for (const auto& c : cases) d.AddParam(L"p", c.code, L"");
    for (int i = 0; i < d.GetParamCount(); ++i) {
        EXPECT_EQ(d.GetParamType(i), cases[i].code);
        EXPECT_EQ(d.GetParamTypeNameW(i), cases[i].name);
        EXPECT_EQ(d.GetParamAt(i)->GetTypeNameW(), cases[i].name);
    }
    EXPECT_EQ(d.GetParamTypeName(2), "VALUE ARRAY");
}

TEST(CommandDesc, PrintsParamsThenResultsButNoEvents) {
    CommandDesc d;
    d.SetDesc(std::string("CmdX::Op"), L"does it");
    d.AddEvent("Changed", 0, L"never printed");
    // An event alone does not bring up the header; that takes a parameter or a result.
    EXPECT_EQ(d.GetDescW(), L"CmdX::Op (does it)\n");

    d.AddResult(L"Level", 0, L"current level");
    EXPECT_EQ(d.GetDescW(), L"CmdX::Op (does it)\n" + kHeader + L"\n[RESULT]\tLevel\t{VALUE}\tcurrent level");

    // Added after the result, yet expected before it: the printed order goes by list, and by
    // insertion only within a list.
    d.AddParam("Names", 3, L"all names");
    d.AddParam(L"Id", 1, L"");
    EXPECT_EQ(d.GetDescW(), L"CmdX::Op (does it)\n" + kHeader +
                                L"\n[PARAM]\tNames\t{STRING ARRAY}\tall names"
                                L"\n[PARAM]\tId\t{STRING}\t"
                                L"\n[RESULT]\tLevel\t{VALUE}\tcurrent level");
    EXPECT_EQ(d.GetEventCount(), 1);
    EXPECT_EQ(d.GetEventNameW(0), L"Changed");
    EXPECT_EQ(d.GetDesc().substr(0, 10), "CmdX::Op (");
}

TEST(CommandDesc, ListsKeepOrderAndAnswerEveryGetter) {
    CommandDesc d;
    // Each name is added in one width and read back in the other, for example "a" narrow and then
    // wide, so the getters are checked across the conversion too.
    d.AddParam("a", 0, L"first");
    d.AddParam(L"b", 1, L"second");
    d.AddResult("r", 2, L"res");
    d.AddEvent(L"e", 4, L"evt");
    EXPECT_EQ(d.GetParamName(1), "b");
    EXPECT_EQ(d.GetParamNameW(0), L"a");
    EXPECT_EQ(d.GetParamDesc(0), "first");
    EXPECT_EQ(d.GetParamDescW(1), L"second");
    EXPECT_EQ(d.GetResultNameW(0), L"r");
    EXPECT_EQ(d.GetResultDesc(0), "res");
    EXPECT_EQ(d.GetResultType(0), 2);
    EXPECT_EQ(d.GetResultTypeName(0), "VALUE ARRAY");
    EXPECT_EQ(d.GetEventName(0), "e");
    EXPECT_EQ(d.GetEventDescW(0), L"evt");
    EXPECT_EQ(d.GetEventTypeNameW(0), L"OBSERVER");
    EXPECT_EQ(d.GetResultAt(0)->GetName(), "r");
    // A null list is an accepted argument and gives a null entry.
    EXPECT_EQ(CommandDesc::GetAt(nullptr, 0), nullptr);
}

// The exported interface passes a caller's position straight through.
TEST(CommandDesc, PositionsOutsideTheListReturnNormally) {
    CommandDesc d;
    d.AddParam("a", 0, L"");
    // With one parameter at position 0, these are just before, just past and far past the end. The
    // result and event lists are empty, so the same positions miss there as well.
    for (int i : {-1, 1, 1000}) {
        EXPECT_EQ(d.GetParamAt(i), nullptr);
        EXPECT_EQ(d.GetResultAt(i), nullptr);
        EXPECT_EQ(d.GetEventAt(i), nullptr);
        EXPECT_EQ(d.GetParamName(i), "");
        EXPECT_EQ(d.GetParamDescW(i), L"");
        // A parameter stored with code -1 answers the same, so only the null from GetParamAt tells
        // a bad position for certain.
        EXPECT_EQ(d.GetParamType(i), -1);
        EXPECT_EQ(d.GetParamTypeNameW(i), L"UNKNOWN");
        EXPECT_EQ(d.GetResultNameW(i), L"");
        EXPECT_EQ(d.GetEventType(i), -1);
        EXPECT_EQ(d.GetEventTypeName(i), "UNKNOWN");
    }
}

TEST(CommandDesc, NarrowNameIsWidenedBytewise) {
    CommandDesc d;
    d.SetDesc(std::string("A\xE9"), L"x");
    // Each byte becomes one unit as a signed value: 0xE9 gives 0xFFE9.
    EXPECT_EQ(d.GetCommandNameW(), std::wstring(L"A") + static_cast<wchar_t>(0xFFE9));
    d.SetDesc(std::wstring(L"Wide"), L"y");
    EXPECT_EQ(d.GetCommandNameW(), L"Wide");
    EXPECT_EQ(d.GetCommandDesc(), "y");
}

TEST(CommandParamDesc, NarrowNameIsConvertedFromAnsi) {
    CommandParamDesc p(std::string("Key"), 3, L"desc");
    EXPECT_EQ(p.GetNameW(), L"Key");
    EXPECT_EQ(p.GetName(), "Key");
    EXPECT_EQ(p.GetDesc(), "desc");
    EXPECT_EQ(p.GetType(), 3);
    EXPECT_EQ(p.GetTypeName(), "STRING ARRAY");
}

// The index is added as the single character '0' + index, not as a decimal number: 2 gives "2",
// while 11 gives code 48 + 11 = 59, which is ";".
TEST(CommandDescException, MessageEndsWithIndexCharacter) {
    CommandDescException e("Property::GetParam(key,value) Exception", 2);
    EXPECT_EQ(e.getMessage(), "Property::GetParam(key,value) Exception, idx= 2");
    EXPECT_EQ(e.getMessageW(), L"Property::GetParam(key,value) Exception, idx= 2");
    EXPECT_EQ(CommandDescException("m", 11).getMessage(), "m, idx= ;");
}

}  // namespace
