/*
 * Exercises the exported OVELCMD functions on one live TestCmd::Probe instance. Most tests hold it
 * twice, as the handle probe_ and as the object raw_, so that what one side stores can be checked
 * from the other. The exports reach a command through its handle and an entry through its
 * position, and the entry's type code decides what a getter or setter does. A bad handle, position
 * or type ends in a failure value (0, -1 or empty text) and changes nothing. The position enums
 * must keep the order in which Probe adds its entries.
 */
#include "engine_fixture.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <cwchar>
#include <functional>

using ::testing::ElementsAre;

namespace {

// Probe's lists, by position.
enum ParamIndex { kValue, kText, kNumbers, kTexts, kSink, kOdd, kParamCount };
// The last enumerator is both the length of the list and the first position outside it, and the
// tests use it in both ways.
enum ResultIndex { kOut, kOutText, kOutNumbers, kOutTexts, kResultCount };
enum EventIndex { kEv, kEvText, kEvNumbers, kEvTexts, kEvSink, kEventCount };

// Adds one fresh Probe to the engine that EngineTest builds, so InstancesAlive() is 1 when a test
// begins.
class ExportsTest : public EngineTest {
protected:
    void SetUp() override {
        // The base goes first: it builds the catalogue and registers the prototype from which the
        // next line gets its instance.
        EngineTest::SetUp();
        probe_ = OVELCMD_GetCommand(L"TestCmd::Probe");
        ASSERT_NE(probe_, 0u);
        // Borrowed, not owned: the pointer is good only as long as the engine keeps the instance.
        // Tests that delete probe_ must not use it afterwards.
        raw_ = ovelcmd::LookupInstance(probe_).get();
    }

    // Text from a getter through a roomy buffer.
    static std::wstring Text(const std::function<void(wchar_t*, int)>& get) {
        wchar_t buffer[256];
        // With this filling, an empty result proves that the getter wrote a terminator and did not
        // just leave the buffer alone.
        std::wmemset(buffer, L'#', 256);
        get(buffer, 256);
        return buffer;
    }

    OVELCMD_HANDLE probe_ = 0;
    Command* raw_ = nullptr;
};

TEST_F(ExportsTest, ModuleTypeIsCommandModule) { EXPECT_EQ(GetOvelSettingsModuleType(), 0); }

TEST_F(ExportsTest, GetCommandMakesAFreshInstanceEachTime) {
    OVELCMD_HANDLE second = OVELCMD_GetCommand(L"TestCmd::Probe");
    EXPECT_NE(second, probe_);
    // A value set on one instance must not appear in another, although both come from the same
    // prototype.
    OVELCMD_SetParamValue(probe_, kValue, 5);
    EXPECT_EQ(OVELCMD_GetParamValue(second, kValue), 0);
    EXPECT_EQ(OVELCMD_GetCommand(L"No::Such"), 0u);
    EXPECT_EQ(OVELCMD_GetCommand(nullptr), 0u);
}

TEST_F(ExportsTest, DescriptionsByPosition) {
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetCommandName(probe_, b, n); }), L"TestCmd::Probe");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetCommandDesc(probe_, b, n); }), L"Test probe");
    EXPECT_EQ(OVELCMD_GetParamCount(probe_), kParamCount);
    EXPECT_EQ(OVELCMD_GetResultCount(probe_), kResultCount);
    EXPECT_EQ(OVELCMD_GetEventCount(probe_), kEventCount);
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamName(probe_, kTexts, b, n); }), L"Texts");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetResultName(probe_, kOutText, b, n); }), L"OutText");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetEventName(probe_, kEvSink, b, n); }), L"EvSink");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamDesc(probe_, kSink, b, n); }), L"an observer");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetResultDesc(probe_, kOut, b, n); }), L"Value + 1");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetEventDesc(probe_, kEv, b, n); }), L"a number");
    EXPECT_EQ(OVELCMD_GetParamType(probe_, kNumbers), OVELCMD_TYPE_VALUE_ARRAY);
    // A type code outside the known ones is reported as it was registered.
    EXPECT_EQ(OVELCMD_GetParamType(probe_, kOdd), 9);
    EXPECT_EQ(OVELCMD_GetResultType(probe_, kOutTexts), OVELCMD_TYPE_STRING_ARRAY);
    EXPECT_EQ(OVELCMD_GetEventType(probe_, kEvSink), OVELCMD_TYPE_OBSERVER);
}

TEST_F(ExportsTest, PositionsOutsideTheListsGetTheFailureValue) {
    // Just below the list, just past its end (6) and far outside it. The cast gives the braced
    // list a single element type.
    for (int index : {-1, static_cast<int>(kParamCount), 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(OVELCMD_GetParamType(probe_, index), -1);
        EXPECT_EQ(OVELCMD_GetParamValue(probe_, index), 0);
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamName(probe_, index, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamString(probe_, index, b, n); }), L"");
        // Return nothing, so their effect is checked after the loop through the number of stored
        // values.
        OVELCMD_SetParamValue(probe_, index, 3);
        OVELCMD_SetParamString(probe_, index, L"x");
    }
    EXPECT_EQ(OVELCMD_GetResultType(probe_, kResultCount), -1);
    EXPECT_EQ(OVELCMD_GetEventType(probe_, kEventCount), -1);
    EXPECT_EQ(OVELCMD_GetResultValue(probe_, kResultCount), 0);
    EXPECT_EQ(OVELCMD_GetResultString(probe_, kResultCount, nullptr, 0), 0);
    // The setters outside the list changed nothing.
    EXPECT_EQ(raw_->getCount(), 0);
}

TEST_F(ExportsTest, TextOutHonoursTheBufferSize) {
    wchar_t buffer[8];
    auto fill = [&] { std::wmemset(buffer, L'#', 8); };

    fill();
    // The size includes the terminator: 5 leaves room for the four letters "Test" and a zero in
    // buffer[4], and buffer[5] keeps its filling.
    OVELCMD_GetCommandName(probe_, buffer, 5);
    EXPECT_EQ(std::wstring(buffer), L"Test");
    EXPECT_EQ(buffer[5], L'#');

    fill();
    // Room for the terminator alone, so the text is empty but still ended.
    OVELCMD_GetCommandName(probe_, buffer, 1);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer[1], L'#');

    // With no room at all not even a terminator may be written, so the first character keeps its
    // filling.
    for (int size : {0, -1, -100}) {
        fill();
        OVELCMD_GetCommandName(probe_, buffer, size);
        OVELCMD_GetParamString(probe_, kText, buffer, size);
        // The 0 comes from OutText having no stored value yet, not from the size: a later test
        // gets 1 with size 0 once the result is set.
        EXPECT_EQ(OVELCMD_GetResultString(probe_, kOutText, buffer, size), 0);
        EXPECT_EQ(buffer[0], L'#') << size;
    }
    OVELCMD_GetCommandName(probe_, nullptr, 8);
    OVELCMD_GetCategoryID(OVELCMD_GetRootCategory(), nullptr, 8);
}

// Every export given something that is not a live handle of its kind.
TEST_F(ExportsTest, UnknownStaleAndWrongKindHandlesGetTheFailureValue) {
    // A handle that was valid once. Deleting the command has to make it as unknown as a number
    // that was never given out.
    OVELCMD_HANDLE stale = OVELCMD_GetCommand(L"TestCmd::Probe");
    OVELCMD_DeleteCommand(stale);
    const OVELCMD_CATEGORY category = OVELCMD_GetRootCategory();
    // Zero, a deleted command, a handle of the wrong kind, a number with all bits set, and probe_
    // with some of its upper bits flipped. The last keeps the low 16 bits of a live handle, so a
    // lookup by those alone would wrongly find the probe.
    const OVELCMD_HANDLE bad_commands[] = {0u, stale, category, 0xFFFFFFFFu, probe_ ^ 0x5A5A0000u};
    // Taken after the stale command is gone, so the count covers probe_ alone.
    const int before = InstancesAlive();

    for (OVELCMD_HANDLE h : bad_commands) {
        SCOPED_TRACE(h);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        OVELCMD_DeleteCommand(h);
        EXPECT_EQ(OVELCMD_IsCommandRunning(h), 0);
        OVELCMD_SetCommandRunningFlag(h, 1);
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetCommandName(h, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetCommandDesc(h, b, n); }), L"");
        EXPECT_EQ(OVELCMD_GetParamCount(h), 0);
        EXPECT_EQ(OVELCMD_GetResultCount(h), 0);
        EXPECT_EQ(OVELCMD_GetEventCount(h), 0);
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamName(h, 0, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetResultDesc(h, 0, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetEventName(h, 0, b, n); }), L"");
        EXPECT_EQ(OVELCMD_GetParamType(h, 0), -1);
        EXPECT_EQ(OVELCMD_GetResultType(h, 0), -1);
        EXPECT_EQ(OVELCMD_GetEventType(h, 0), -1);
        EXPECT_EQ(OVELCMD_GetParamValue(h, 0), 0);
        EXPECT_EQ(OVELCMD_GetResultValue(h, 0), 0);
        EXPECT_EQ(OVELCMD_GetEventValue(h, 0), 0);
        EXPECT_EQ(OVELCMD_GetParamValueArray(h, 2, 0), 0);
        EXPECT_EQ(OVELCMD_GetResultValueArray(h, 2, 0), 0);
        EXPECT_EQ(OVELCMD_GetEventValueArray(h, 2, 0), 0);
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamString(h, 1, b, n); }), L"");
        // The inner check looks at the return value while the outer one looks at the text, which
        // has to be empty as well as reported missing.
        EXPECT_EQ(Text([&](wchar_t* b, int n) { EXPECT_EQ(OVELCMD_GetResultString(h, 1, b, n), 0); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetEventString(h, 1, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamStringArray(h, 3, 0, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetResultStringArray(h, 3, 0, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetEventStringArray(h, 3, 0, b, n); }), L"");
        OVELCMD_SetParamValue(h, 0, 1);
        OVELCMD_SetParamValueArray(h, 2, 0, 1);
        OVELCMD_SetParamString(h, 1, L"x");
        OVELCMD_SetParamStringArray(h, 3, 0, L"x");
        OVELCMD_EnableXmlNotify(h, 1);
        EXPECT_EQ(OVELCMD_IsXmlNotifyEnabled(h), 0);
        EXPECT_EQ(OVELCMD_IsTrashCommand(h), 0);
        EXPECT_EQ(OVELCMD_IsShield(h), 0);
        OVELCMD_SetShield(h, 1);
    }
    // The mirror image of the list above: here the live command is the wrong kind, and the last
    // number is the root category with one bit flipped.
    const OVELCMD_CATEGORY bad_categories[] = {0u, probe_, 0xFFFFFFFFu, category ^ 0x40000000u};
    for (OVELCMD_CATEGORY c : bad_categories) {
        SCOPED_TRACE(c);
        EXPECT_EQ(OVELCMD_GetChildCategoryCount(c), 0);
        EXPECT_EQ(OVELCMD_GetCategory(c, 0), 0u);
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetCategoryID(c, b, n); }), L"");
        EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetCategoryTitle(c, b, n); }), L"");
        EXPECT_EQ(OVELCMD_GetCategoryCommandCount(c), 0);
        EXPECT_EQ(OVELCMD_GetCategoryCommand(c, 0), 0u);
    }
    // None of the calls may have created or destroyed an instance, nor left a command with the
    // processor.
    EXPECT_EQ(InstancesAlive(), before);
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 0u);
}

TEST_F(ExportsTest, HandlesAreNumbersFromATableNotAddresses) {
    const auto address = static_cast<OVELCMD_HANDLE>(reinterpret_cast<std::uintptr_t>(raw_));
    EXPECT_NE(probe_, address);
    // Even the address of a live command, turned into a handle, leads to nothing.
    EXPECT_EQ(OVELCMD_GetParamCount(address), 0);
}

TEST_F(ExportsTest, PrototypesCanBeReadButNotPushedDeletedOrFilled) {
    ovelcmd::CategoryRecord* debug = ovelcmd::FindCategoryById(L"Debug");
    // Position 0 is Probe because the fixture adds it first.
    const OVELCMD_HANDLE prototype = OVELCMD_GetCategoryCommand(ovelcmd::HandleOf(debug), 0);
    ASSERT_NE(prototype, 0u);
    EXPECT_EQ(NameOf(prototype), L"TestCmd::Probe");
    EXPECT_EQ(OVELCMD_GetParamCount(prototype), kParamCount);

    // Attached so that a push that got through would show in Events(), as an enter, run or exit
    // entry.
    OVELCMD_AttachCmdMonitor(&EnterA, &ExitA);
    // A successful push returns 0 as well, so this value alone does not show the refusal; the
    // empty event list below does.
    EXPECT_EQ(OVELCMD_PushCommand(prototype, 1), 0);
    OVELCMD_DeleteCommand(prototype);
    OVELCMD_SetParamValue(prototype, kValue, 4);
    OVELCMD_SetShield(prototype, 1);
    OVELCMD_SetCommandRunningFlag(prototype, 1);

    EXPECT_THAT(Events(), ::testing::IsEmpty());
    // The name can still be read after OVELCMD_DeleteCommand, so the prototype was not destroyed.
    EXPECT_EQ(NameOf(prototype), L"TestCmd::Probe");
    EXPECT_EQ(OVELCMD_GetParamValue(prototype, kValue), 0);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Probe"), 0);
    EXPECT_EQ(OVELCMD_IsCommandRunning(prototype), 0);
    // The processor refuses a prototype too when it gets the object directly and not through a
    // handle.
    EXPECT_EQ(ovelcmd::Processor().Push(debug->CommandAt(0), true), 0);
}

TEST_F(ExportsTest, DeleteDestroysAnInstanceThatWasNeverPushed) {
    // The one instance is probe_, made by SetUp.
    ASSERT_EQ(InstancesAlive(), 1);
    OVELCMD_DeleteCommand(probe_);
    EXPECT_EQ(InstancesAlive(), 0);
    EXPECT_EQ(NameOf(probe_), L"");
    OVELCMD_DeleteCommand(probe_);  // second time: nothing there
}

TEST_F(ExportsTest, ValueGettersActByTypeCode) {
    raw_->SetParam(kValue, 7);
    // On an array entry the form with two arguments stores the number of elements, and the form
    // with three stores one element.
    raw_->SetParam(kNumbers, 3);
    raw_->SetParam(kNumbers, 1, 42);
    raw_->SetParam(kTexts, 2);
    raw_->SetResult(kOut, 8);
    raw_->SetResult(kOutNumbers, 4);
    raw_->SetResult(kOutNumbers, 0, 43);
    raw_->SetResult(kOutTexts, 5);
    raw_->SetEvent(kEv, 9);
    raw_->SetEvent(kEvNumbers, 6);
    raw_->SetEvent(kEvNumbers, 2, 44);
    raw_->SetEvent(kEvTexts, 1);
    raw_->SetEvent(kEvSink, reinterpret_cast<void*>(0x1234));

    // The value getters share one signature, so a table of function pointers can run them all
    // through the same check.
    struct Case {
        int (*get)(OVELCMD_HANDLE, int);
        int index;
        int expected;
    };
    // For a VALUE the getter gives the value, for either array type the element count, and for a
    // STRING 0. Parameter Sink gives 0 because it was never set, while the pointer stored in event
    // EvSink comes back as the number 0x1234.
    const Case cases[] = {
        {OVELCMD_GetParamValue, kValue, 7},       {OVELCMD_GetParamValue, kText, 0},
        {OVELCMD_GetParamValue, kNumbers, 3},     {OVELCMD_GetParamValue, kTexts, 2},
        {OVELCMD_GetParamValue, kSink, 0},        {OVELCMD_GetResultValue, kOut, 8},
        {OVELCMD_GetResultValue, kOutText, 0},    {OVELCMD_GetResultValue, kOutNumbers, 4},
        {OVELCMD_GetResultValue, kOutTexts, 5},   {OVELCMD_GetEventValue, kEv, 9},
        {OVELCMD_GetEventValue, kEvText, 0},      {OVELCMD_GetEventValue, kEvNumbers, 6},
        {OVELCMD_GetEventValue, kEvTexts, 1},     {OVELCMD_GetEventValue, kEvSink, 0x1234},
    };
    for (const Case& c : cases) EXPECT_EQ(c.get(probe_, c.index), c.expected) << c.index;

    EXPECT_EQ(OVELCMD_GetParamValueArray(probe_, kNumbers, 1), 42);
    EXPECT_EQ(OVELCMD_GetResultValueArray(probe_, kOutNumbers, 0), 43);
    EXPECT_EQ(OVELCMD_GetEventValueArray(probe_, kEvNumbers, 2), 44);
    EXPECT_EQ(OVELCMD_GetParamValueArray(probe_, kValue, 0), 0);       // not a VALUE ARRAY
    EXPECT_EQ(OVELCMD_GetParamValueArray(probe_, kNumbers, 9), 0);     // missing element
}

TEST_F(ExportsTest, NegativeArrayCountOfAParameterIsResetToZero) {
    raw_->SetParam(kNumbers, -5);
    // Reading the parameter also corrects it: the stored count is 0 afterwards, which the direct
    // read from raw_ confirms.
    EXPECT_EQ(OVELCMD_GetParamValue(probe_, kNumbers), 0);
    // Starts at a value other than 0, so the final check fails if GetParam leaves it alone.
    int count = -1;
    raw_->GetParam(kNumbers, count);
    EXPECT_EQ(count, 0);
}

TEST_F(ExportsTest, SettersActByTypeCode) {
    OVELCMD_SetParamValue(probe_, kValue, 11);
    OVELCMD_SetParamValue(probe_, kNumbers, 2);
    // The element follows the count set just before it: Numbers has two elements and this is the
    // second.
    OVELCMD_SetParamValueArray(probe_, kNumbers, 1, 12);
    OVELCMD_SetParamValueArray(probe_, kValue, 1, 13);  // only VALUE ARRAY
    OVELCMD_SetParamString(probe_, kText, L"hello");
    OVELCMD_SetParamString(probe_, kValue, L"ignored");  // only STRING
    OVELCMD_SetParamValue(probe_, kTexts, 2);
    OVELCMD_SetParamStringArray(probe_, kTexts, 1, L"second");
    OVELCMD_SetParamStringArray(probe_, kText, 1, L"ignored");  // only STRING ARRAY
    // For an observer and for an unknown type the number is stored as a pointer, which is why both
    // are read back with GetPointer below.
    OVELCMD_SetParamValue(probe_, kSink, 0x77);
    OVELCMD_SetParamValue(probe_, kOdd, 0x78);

    EXPECT_EQ(OVELCMD_GetParamValue(probe_, kValue), 11);
    EXPECT_EQ(OVELCMD_GetParamValue(probe_, kNumbers), 2);
    EXPECT_EQ(OVELCMD_GetParamValueArray(probe_, kNumbers, 1), 12);
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamString(probe_, kText, b, n); }), L"hello");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamStringArray(probe_, kTexts, 1, b, n); }), L"second");
    // The count covers element 0, but nothing was stored there, so it reads as empty.
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamStringArray(probe_, kTexts, 0, b, n); }), L"");
    EXPECT_EQ(raw_->GetPointer("Sink"), reinterpret_cast<void*>(0x77));
    EXPECT_EQ(raw_->GetPointer("Odd"), reinterpret_cast<void*>(0x78));
    int refused = 0;
    // Array elements are stored under the entry's name with the index in brackets, so this is
    // where a wrongly accepted element would be.
    EXPECT_FALSE(raw_->getValue("Value[1]", refused));  // nothing stored for the refused element

    OVELCMD_SetParamValue(probe_, kText, 5);  // STRING: emptied, the value ignored
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamString(probe_, kText, b, n); }), L"");
    OVELCMD_SetParamString(probe_, kText, nullptr);
}

TEST_F(ExportsTest, ParameterTextsPassTheAnsiCodePageButResultTextsStayWide) {
    // The middle character is the one at stake: a code page that lacks it changes it on the way to
    // narrow text and back.
    const std::wstring text = L"a\u4E00b";
    OVELCMD_SetParamString(probe_, kText, text.c_str());
    std::string narrow;
    // The expected text is worked out with the same conversion both ways, because what replaces
    // the character depends on the code page.
    wstring2string(narrow, text);
    std::wstring expected;
    string2wstring(expected, narrow);
    ASSERT_NE(expected, text);  // the test needs a code page without that character

    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetParamString(probe_, kText, b, n); }), expected);

    // Stored through raw_ as wide text, since there is no export that sets a result.
    raw_->SetResult(kOutText, text);
    wchar_t buffer[16];
    EXPECT_EQ(OVELCMD_GetResultString(probe_, kOutText, buffer, 16), 1);
    EXPECT_EQ(std::wstring(buffer), text);
    // Event texts take the route through the code page, like parameters and unlike a single result
    // text.
    raw_->SetEvent(kEvText, text);
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetEventString(probe_, kEvText, b, n); }), expected);
    // The elements of a result text array lose the character too; only the single result text
    // above keeps it.
    raw_->SetResult(kOutTexts, 1);
    raw_->SetResult(kOutTexts, 0, text);
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetResultStringArray(probe_, kOutTexts, 0, b, n); }),
              expected);
}

TEST_F(ExportsTest, ResultStringTellsWhetherTheResultIsAString) {
    // Stores an empty text, which differs from storing nothing: the next test gets 0 for a result
    // that was never set.
    raw_->SetResult(kOutText, std::wstring());
    raw_->SetResult(kOut, 3);
    EXPECT_EQ(OVELCMD_GetResultString(probe_, kOutText, nullptr, 0), 1);  // empty, still a STRING
    EXPECT_EQ(OVELCMD_GetResultString(probe_, kOut, nullptr, 0), 0);
}

TEST_F(ExportsTest, MissingStoredValuesReadAsEmpty) {
    EXPECT_EQ(OVELCMD_GetParamValue(probe_, kValue), 0);
    EXPECT_EQ(OVELCMD_GetResultValue(probe_, kOut), 0);
    EXPECT_EQ(OVELCMD_GetEventValue(probe_, kEvSink), 0);
    // OutText is declared as a STRING, yet the return value is 0 as long as no result has been
    // stored.
    EXPECT_EQ(Text([&](wchar_t* b, int n) { EXPECT_EQ(OVELCMD_GetResultString(probe_, kOutText, b, n), 0); }),
              L"");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetEventString(probe_, kEvText, b, n); }), L"");
    EXPECT_EQ(Text([&](wchar_t* b, int n) { OVELCMD_GetResultStringArray(probe_, kOutTexts, 4, b, n); }), L"");
}

TEST_F(ExportsTest, ResultsOfAPushedCommandAreReadBack) {
    OVELCMD_SetParamValue(probe_, kValue, 41);
    // The command has run by the time the call returns, so the result can be read at once, and the
    // handle stays valid after the push.
    EXPECT_EQ(OVELCMD_PushCommand(probe_, 1), 0);
    EXPECT_EQ(OVELCMD_GetResultValue(probe_, kOut), 42);
}

TEST_F(ExportsTest, XmlNotifyValueIsKeptAsGiven) {
    EXPECT_EQ(OVELCMD_IsXmlNotifyEnabled(probe_), 0);
    // A value other than 1 shows that the number itself is kept and not reduced to yes or no.
    OVELCMD_EnableXmlNotify(probe_, 7);
    EXPECT_EQ(OVELCMD_IsXmlNotifyEnabled(probe_), 7);
}

TEST_F(ExportsTest, MonitorWithoutEnterCallbackRegistersOnlyItsExit) {
    // The missing enter callback is skipped, while the exit callback still reports the end of the
    // run.
    OVELCMD_AttachCmdMonitor(nullptr, &ExitA);
    OVELCMD_PushCommand(probe_, 1);
    EXPECT_THAT(Events(), ElementsAre(L"run:TestCmd::Probe", L"exitA:TestCmd::Probe"));
}

TEST_F(ExportsTest, AfterReleaseNothingCanBeGotAndCallbacksAreSilent) {
    OVELCMD_AttachCmdMonitor(&EnterA, &ExitA);
    OVELCMD_Release();
    // The second call checks that releasing an engine already released does no harm; TearDown
    // releases it once more.
    OVELCMD_Release();
    EXPECT_EQ(OVELCMD_GetCommand(L"TestCmd::Probe"), 0u);
    EXPECT_EQ(OVELCMD_GetChildCategoryCount(OVELCMD_GetRootCategory()), 0);

    // The instance outlives the release and can still be run through the processor, but the
    // attached callbacks stay silent.
    ovelcmd::Processor().Push(raw_, true);
    OVELCMD_PushCommand(probe_, 1);  // kept already: refused
    // A single entry proves both points: the second push did not run the command again, and
    // neither EnterA nor ExitA was called.
    EXPECT_THAT(Events(), ElementsAre(L"run:TestCmd::Probe"));
    // Clears out the command that the processor still keeps from the push above, since this push
    // came after the engine's release.
    ovelcmd::Processor().Sweep(true);
}

}  // namespace
