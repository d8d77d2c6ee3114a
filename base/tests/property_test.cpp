/*
 * Checks a keyed store whose entries remember the type they were written with. The tests write
 * through the Set methods and read back through two families: the capitalised readers throw
 * PropertyException on a missing key or wrong type, while the lower-case ones return false and
 * leave the output untouched. Array elements are ordinary entries whose key carries the index in
 * brackets, which is why enumeration, erasing and error texts all work on such keys. The
 * exception's text format and the narrow/wide conversion functions are checked at the end.
 */
#include <ovelbase/Property.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Collects the keys in the store's own index order, so comparing the result checks sorting as well
// as content.
std::vector<std::string> Keys(const Property& p) {
    std::vector<std::string> keys;
    for (int i = 0; i < p.getCount(); ++i) {
        std::string k;
        EXPECT_TRUE(p.getKey(i, k));
        keys.push_back(k);
    }
    return keys;
}

TEST(Property, FreshStoreIsEmptyAndReadsThrowWithKey) {
    Property p;
    EXPECT_EQ(p.getCount(), 0);
    // The marker text shows that an index out of range leaves the output argument unchanged.
    std::string k = "untouched";
    EXPECT_FALSE(p.getKey(0, k));
    EXPECT_FALSE(p.getType(0, k));
    EXPECT_EQ(k, "untouched");
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { p.GetValue("A"); }),
              "Property::GetValue(key) Exception, Key= A");
}

// Each reader accepts only its own box type and names the key it read.
TEST(Property, ReadersAcceptOnlyTheirOwnType) {
    int cell = 0;
    Property p;
    p.SetValue("I", 5);
    p.SetPointer("P", &cell);
    p.SetString("S", "narrow");
    p.SetStringW("W", L"wide");

    // One row per reader: the single key it may read, the call itself, and the start of its error
    // message.
    struct Reader {
        const char* name;
        const char* accepts;
        std::function<void(const char*)> read;
        // Kept apart from name because the two can differ: GetStringW reports
        // "Property::GetString(key)".
        std::string text;
    };
    const std::vector<Reader> readers = {
        {"GetValue", "I", [&](const char* k) { p.GetValue(k); }, "Property::GetValue(key) Exception"},
        {"GetString", "S", [&](const char* k) { p.GetString(k); }, "Property::GetString(key) Exception"},
        {"GetStringW", "W", [&](const char* k) { p.GetStringW(k); }, "Property::GetString(key) Exception"},
        {"GetPointer", "P", [&](const char* k) { p.GetPointer(k); }, "Property::GetPointer(key) Exception"},
        {"GetHandle", "P", [&](const char* k) { p.GetHandle(k); }, "Property::GetHandle(key) Exception"},
    };
    for (const Reader& r : readers) {
        // Five readers by five keys give 25 cases. Five succeed, since GetPointer and GetHandle
        // share the key P, and the other 20 must throw.
        for (const char* key : {"I", "P", "S", "W", "missing"}) {
            SCOPED_TRACE(std::string(r.name) + " of " + key);
            if (std::string(key) == r.accepts) {
                EXPECT_NO_THROW(r.read(key));
            } else {
                EXPECT_EQ(ThrownMessage<PropertyException>([&] { r.read(key); }), r.text + ", Key= " + key);
            }
        }
    }
    EXPECT_EQ(p.GetValue("I"), 5);
    EXPECT_EQ(p.GetPointer("P"), &cell);
    EXPECT_EQ(p.GetHandle("P"), &cell);
    EXPECT_EQ(p.GetString("S"), "narrow");
    EXPECT_EQ(p.GetStringW("W"), L"wide");
    // Still 4: the failed reads of "missing" did not insert an entry.
    EXPECT_EQ(p.getCount(), 4);
}

TEST(Property, LowerCaseReadersLeaveOutputAloneOnMismatch) {
    Property p;
    p.SetValue("B", 5);
    std::string s = "keep";
    std::wstring w = L"keep";
    int* ptr = nullptr;
    EXPECT_FALSE(p.getValue("B", s));
    EXPECT_FALSE(p.getValue("B", w));
    EXPECT_FALSE(p.getValue("B", ptr));
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(w, L"keep");
    int i = 0;
    EXPECT_TRUE(p.getValue("B", i));
    EXPECT_EQ(i, 5);
    std::string type;
    EXPECT_TRUE(p.getType("B", type));
    EXPECT_EQ(type, "int");
    EXPECT_FALSE(p.getType("nope", type));
}

TEST(Property, TypeNamesOfTheBoxes) {
    Property p;
    p.SetValue("a", 1);
    p.SetHandle("b", nullptr);
    p.SetString("c", "x");
    p.SetStringW("d", L"x");
    const char* expected[] = {"int", "IntPtr", "string", "wstring"};
    // Reading by index works here because the keys a to d sort in the order they were stored.
    for (int i = 0; i < 4; ++i) {
        std::string type;
        ASSERT_TRUE(p.getType(i, type));
        EXPECT_EQ(type, expected[i]);
    }
}

TEST(Property, StoringReplacesValueAndType) {
    Property p;
    p.SetValue("K", 1);
    p.SetString("K", "text");
    EXPECT_EQ(p.getCount(), 1);
    EXPECT_THROW(p.GetValue("K"), PropertyException);
    EXPECT_EQ(p.GetString("K"), "text");
    // The std::string overload must reach the same entry as the const char* one, turning it back
    // into an integer.
    p.SetValue(std::string("K"), 9);
    EXPECT_EQ(p.GetValue(std::string("K")), 9);
}

TEST(Property, NarrowAndWideBoxesAreNeverConverted) {
    Property p;
    p.SetStringW("W", L"abc");
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { p.GetString("W"); }),
              "Property::GetString(key) Exception, Key= W");
    p.SetString("N", "abc");
    EXPECT_THROW(p.GetStringW("N"), PropertyException);
}

TEST(Property, ArrayElementsLiveUnderBracketKeys) {
    Property p;
    // The element key is the name plus the index in brackets, so ("L", 2) becomes "L[2]" and a
    // negative index is kept, as in "T[-1]".
    p.SetValue("L", 2, 7);
    p.SetString(std::string("T"), -1, "minus");
    p.SetStringW("U", 10, L"ten");
    EXPECT_EQ(p.GetValue("L", 2), 7);
    EXPECT_EQ(p.GetValue("L[2]"), 7);
    EXPECT_EQ(p.GetValue(std::string("L"), 2), 7);
    EXPECT_EQ(p.GetString("T[-1]"), "minus");
    EXPECT_EQ(p.GetStringW("U", 10), L"ten");
    EXPECT_THROW(p.GetValue("L"), PropertyException);  // the plain key is not set
    EXPECT_EQ(Property::GetArrayKey("Items", 3), "Items[3]");
    // The message names the element key, not the array.
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { p.GetValue("Items", 3); }),
              "Property::GetValue(key) Exception, Key= Items[3]");
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { p.GetPointer(std::string("Items"), 3); }),
              "Property::GetPointer(key) Exception, Key= Items[3]");
}

TEST(Property, KeysEnumerateAsUnsignedBytes) {
    Property p;
    // As unsigned bytes, B is 66, a is 97, b is 98, z is 122 and \xE9 is 233, so \xE9 comes last.
    // Compared as signed char it would be -23 and come first.
    for (const char* k : {"b", "a", "\xE9", "B", "z"}) p.SetValue(k, 0);
    EXPECT_EQ(Keys(p), (std::vector<std::string>{"B", "a", "b", "z", "\xE9"}));
}

TEST(Property, EraseSingleElementAndRange) {
    Property p;
    p.SetValue("L", 3);
    for (int i : {0, 2, 5, 6}) p.SetValue("L", i, i);
    p.SetValue("M", 0, 1);

    // Both ends are included: L[0], L[2] and L[5] go, the gaps at 1, 3 and 4 are skipped, and the
    // plain key L stays because it is a separate entry.
    p.Erase("L", 0, 5);
    EXPECT_EQ(Keys(p), (std::vector<std::string>{"L", "L[6]", "M[0]"}));
    p.Erase("L", 9, 3);  // from > to: nothing
    p.Erase("absent");
    EXPECT_EQ(p.getCount(), 3);
    p.Erase("M", 0);
    // Removes the plain key alone; the element L[6] survives it.
    p.Erase("L");
    EXPECT_EQ(Keys(p), (std::vector<std::string>{"L[6]"}));
}

TEST(Property, ClearEmptiesAndStoreStaysUsable) {
    Property p;
    p.SetValue("a", 1);
    p.SetString("b", "x");
    p.Clear();
    EXPECT_EQ(p.getCount(), 0);
    EXPECT_THROW(p.GetValue("a"), PropertyException);
    p.SetValue("a", 2);
    EXPECT_EQ(p.GetValue("a"), 2);
}

TEST(Property, NullTextsReadAsEmpty) {
    Property p;
    p.SetString("s", nullptr);
    p.SetStringW("w", nullptr);
    EXPECT_EQ(p.GetString("s"), "");
    EXPECT_EQ(p.GetStringW("w"), L"");
    // A null key is stored as the empty key, as the read below shows. The cast selects the const
    // char* overload.
    p.SetValue(static_cast<const char*>(nullptr), 4);
    EXPECT_EQ(p.GetValue(""), 4);
}

TEST(PropertyException, IndexIsOneCharacterFromZero) {
    // The index is written as the single character '0' + index, not as a decimal number: 48 + 10
    // is 58, which is ':', and 48 + 12 is 60, which is '<'.
    const struct {
        int index;
        const char* expected;
    } cases[] = {
        {0, "m, Key= k, idx= 0"},
        {9, "m, Key= k, idx= 9"},
        {10, "m, Key= k, idx= :"},  // '0' + 10
        {12, "m, Key= k, idx= <"},
    };
    for (const auto& c : cases) {
        PropertyException e("m", "k", c.index);
        EXPECT_EQ(e.getMessage(), c.expected);
    }
    EXPECT_EQ(PropertyException("m", "k").getMessageW(), L"m, Key= k");
}

TEST(TextConversion, AnsiRoundTripsAndStopsAtNul) {
    // The old content shows that the output is replaced even when the input is empty.
    std::wstring w = L"junk";
    string2wstring(w, "");
    EXPECT_EQ(w, L"");
    std::string s = "junk";
    wstring2string(s, L"abc");
    EXPECT_EQ(s, "abc");
    // The explicit length puts a NUL inside the string; conversion ends there, so five characters
    // in give two out.
    string2wstring(w, std::string("ab\0cd", 5));
    EXPECT_EQ(w, L"ab");
    wstring2string(s, std::wstring(L"xy\0z", 4));
    EXPECT_EQ(s, "xy");
}

}  // namespace
