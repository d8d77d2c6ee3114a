/*
 * Checks the typed accessors of Command against the store behind them. An accessor takes a
 * position, looks up the name and type declared there, and reads or writes the store under that
 * name; a wrong position or type gives CommandDescException, a missing value mostly
 * PropertyException. The probe classes declare the lists in their constructors, and the tests
 * drive them first through a table of writers and then one by one. The last tests cover naming,
 * flags, new instances and notification.
 */
#include <ovelbase/Command.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Positions 0..5 of each list have the types 0, 1, 2, 3, 4 and 7.
struct CmdProbe {
    // The prefixes R and E keep the three lists apart in the shared store: position 1 is "Text" as
    // a parameter, "RText" as a result and "EText" as an event.
    class Access : public Command {
    public:
        Access() {
            SetDesc(L"access probe");
            const int types[] = {0, 1, 2, 3, 4, 7};
            const char* names[] = {"Value", "Text", "Values", "Texts", "Observer", "Odd"};
            for (int i = 0; i < 6; ++i) {
                AddParam(names[i], types[i], L"param");
                AddResult(std::string("R") + names[i], types[i], L"result");
                // Widening by the pointer range copies char by char, which is enough for these
                // ASCII names.
                AddEvent(std::wstring(L"E") + std::wstring(names[i], names[i] + strlen(names[i])), types[i], L"event");
            }
        }
        // The caller owns the new object.
        Command* GetInstance() override { return new Access; }
    };

    // A parameter and a result declared with one name.
    class Shared : public Command {
    public:
        // "Level" is parameter 0 but result 1, so a test that mixes up positions and names would
        // show it.
        Shared() {
            SetDesc(L"shared key");
            AddParam("Level", 0, L"in");
            AddResult("Other", 1, L"out");
            AddResult("Level", 0, L"out");
        }
    };
};

namespace {

enum class List { Param, Result, Event };

// These prefixes must equal the library's own texts, because the tests compare whole messages.
const char* FailureText(List l) {
    switch (l) {
    case List::Param: return "Property::GetParam(key,value) Exception";
    case List::Result: return "Property::GetResult(key,value) Exception";
    default: return "Property::GetEvent(key,value) Exception";
    }
}

// One writer of each accessor kind, for any list.
struct Kind {
    const char* name;
    std::vector<int> accepted;  // type codes it reaches
    std::function<void(Command&, List, int)> write;
};

// The tests only store this address and do not read through it, so it need not point to an object.
void* const kSomePointer = reinterpret_cast<void*>(0x1234);

// The plain int writer also reaches the array types 2 and 3, where the plain key holds the element
// count. Type 7 is in no accepted list, so position 5 has to be refused by each writer.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"int value", {0, 2, 3},
         [](Command& c, List l, int i) {
             l == List::Param ? c.SetParam(i, 1) : l == List::Result ? c.SetResult(i, 1) : c.SetEvent(i, 1);
         }},
        {"narrow text", {1, 3},
         [](Command& c, List l, int i) {
             std::string v = "t";
             l == List::Param ? c.SetParam(i, v) : l == List::Result ? c.SetResult(i, v) : c.SetEvent(i, v);
         }},
        {"wide text", {1, 3},
         [](Command& c, List l, int i) {
             std::wstring v = L"t";
             l == List::Param ? c.SetParam(i, v) : l == List::Result ? c.SetResult(i, v) : c.SetEvent(i, v);
         }},
        {"int element", {2},
         [](Command& c, List l, int i) {
             // The middle argument is the element index: this puts 1 into element 0. No array size
             // is set beforehand, and the write must succeed without one.
             l == List::Param ? c.SetParam(i, 0, 1) : l == List::Result ? c.SetResult(i, 0, 1) : c.SetEvent(i, 0, 1);
         }},
        {"text element", {3},
         [](Command& c, List l, int i) {
             std::wstring v = L"t";
             l == List::Param ? c.SetParam(i, 0, v) : l == List::Result ? c.SetResult(i, 0, v) : c.SetEvent(i, 0, v);
         }},
        {"pointer", {4},
         [](Command& c, List l, int i) {
             l == List::Param    ? c.SetParam(i, kSomePointer)
             : l == List::Result ? c.SetResult(i, kSomePointer)
                                 : c.SetEvent(i, kSomePointer);
         }},
    };
    return kinds;
}

TEST(Command, AccessorsAcceptTheirTypesOnly) {
    // Has to mirror the types array in the constructor of Access, since the expected outcome is
    // worked out from it.
    const int types[] = {0, 1, 2, 3, 4, 7};
    for (List list : {List::Param, List::Result, List::Event}) {
        for (const Kind& kind : Kinds()) {
            for (int pos = -1; pos <= 6; ++pos) {
                // A fresh probe for each position keeps an earlier write from affecting the count
                // compared below.
                CmdProbe::Access c;
                bool inside = pos >= 0 && pos < 6;
                bool accepted = inside && std::find(kind.accepted.begin(), kind.accepted.end(), types[pos]) !=
                                              kind.accepted.end();
                SCOPED_TRACE(std::string(FailureText(list)) + " / " + kind.name + " / position " +
                             std::to_string(pos));
                if (accepted) {
                    EXPECT_NO_THROW(kind.write(c, list, pos));
                } else {
                    int before = c.getCount();
                    // Position -1 gives '0' - 1, the character "/", and position 6 gives "6".
                    std::string expected = std::string(FailureText(list)) + ", idx= " + static_cast<char>('0' + pos);
                    EXPECT_EQ(ThrownMessage<CommandDescException>([&] { kind.write(c, list, pos); }), expected);
                    EXPECT_EQ(c.getCount(), before);  // the store is unchanged
                }
            }
        }
    }
}

TEST(Command, ValueParameterRoundTripAndBadReads) {
    CmdProbe::Access c;
    c.SetParam(0, 5);
    int v = 0;
    c.GetParam(0, v);
    EXPECT_EQ(v, 5);
    std::string s;
    // The declared type decides, whatever the store holds: position 0 has a value and position 1
    // has none, yet both reads end in CommandDescException.
    EXPECT_EQ(ThrownMessage<CommandDescException>([&] { c.GetParam(0, s); }),
              "Property::GetParam(key,value) Exception, idx= 0");
    EXPECT_EQ(ThrownMessage<CommandDescException>([&] { c.GetParam(1, v); }),
              "Property::GetParam(key,value) Exception, idx= 1");
    // A position of 10 or more keeps the '0' + position character.
    EXPECT_EQ(ThrownMessage<CommandDescException>([&] { c.GetResult(10, v); }),
              "Property::GetResult(key,value) Exception, idx= :");
    EXPECT_EQ(c.GetValue("Value"), 5);  // stored under the descriptor's name
}

TEST(Command, MissingIntegerValuesThrowPropertyException) {
    CmdProbe::Access c;
    int v = 3;
    // Position and type are right here, so the error comes from the store and names the key
    // instead of the index.
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { c.GetParam(0, v); }),
              "Property::GetValue(key) Exception, Key= Value");
    // An element is stored under the name with its index in brackets, so element 4 of "Values" has
    // the key "Values[4]".
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { c.GetParam(2, 4, v); }),
              "Property::GetValue(key) Exception, Key= Values[4]");
    // The size is a stored value of its own and is missing until it has been set.
    EXPECT_THROW(c.GetParamArraySize(2), PropertyException);
    void* p = nullptr;
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { c.GetEvent(4, p); }),
              "Property::GetPointer(key) Exception, Key= EObserver");
}

TEST(Command, ParameterTextsFallBackToOtherWidthThenEmpty) {
    CmdProbe::Access c;
    std::string s = "preset";
    std::wstring w = L"preset";
    c.GetParam(1, s);  // never written: empty, no exception
    c.GetParam(1, w);
    EXPECT_EQ(s, "");
    EXPECT_EQ(w, L"");

    c.SetParam(1, std::string("narrow"));
    c.GetParam(1, w);
    EXPECT_EQ(w, L"narrow");
    // Replaces the narrow text under the same key, as the type read below shows; the narrow read
    // then converts from wide.
    c.SetParam(1, std::wstring(L"wide"));
    c.GetParam(1, s);
    EXPECT_EQ(s, "wide");
    std::string type;
    c.getType("Text", type);
    EXPECT_EQ(type, "wstring");
}

TEST(Command, StringArrayParameter) {
    CmdProbe::Access c;
    c.SetParamArraySize(3, 2);
    c.SetParam(3, 0, std::string("first"));
    c.SetParam(3, 1, std::wstring(L"second"));
    EXPECT_EQ(c.GetParamArraySize(3), 2);
    std::wstring w;
    c.GetParam(3, 1, w);
    EXPECT_EQ(w, L"second");
    std::string s;
    c.GetParam(3, 0, s);
    EXPECT_EQ(s, "first");
    c.GetParam(3, w);  // the plain key holds only the count
    EXPECT_EQ(w, L"");
    // Index 7 lies beyond the size of 2, but the size is not used as a bound: the key is simply
    // absent.
    c.GetParam(3, 7, s);  // a missing element reads empty
    EXPECT_EQ(s, "");
    c.SetParamArraySize(3, 1);  // shrinking removes no elements
    EXPECT_EQ(c.GetString("Texts[0]"), "first");
}

TEST(Command, ValueArrayAndPointerParameters) {
    CmdProbe::Access c;
    c.SetParamArraySize(2, 3);
    c.SetParam(2, 2, 42);
    int v = 0;
    c.GetParam(2, 2, v);
    EXPECT_EQ(v, 42);
    // The size is what was set, not a count of elements: only element 2 has been written.
    EXPECT_EQ(c.GetParamArraySize(2), 3);
    int target = 0;
    c.SetParam(4, static_cast<void*>(&target));
    void* p = nullptr;
    c.GetParam(4, p);
    EXPECT_EQ(p, &target);
}

// Missing texts differ by list. A parameter reads as empty, a plain result throws, and a result
// element leaves the caller's wide text as it was.
TEST(Command, ResultTextsAreStoredWide) {
    CmdProbe::Access c;
    std::wstring w = L"keep";
    EXPECT_EQ(ThrownMessage<PropertyException>([&] { c.GetResult(1, w); }),
              "Property::GetString(key) Exception, Key= RText");
    // Narrow text is widened on the way in, so both read widths work from one stored wstring.
    c.SetResult(1, std::string("abc"));
    std::string type;
    c.getType("RText", type);
    EXPECT_EQ(type, "wstring");
    c.GetResult(1, w);
    EXPECT_EQ(w, L"abc");
    std::string s;
    c.GetResult(1, s);
    EXPECT_EQ(s, "abc");

    // Elements: a missing one leaves the caller's wide text alone.
    c.SetResultArraySize(3, 1);
    c.SetResult(3, 0, std::string("zero"));
    // Set again because the read above left "abc" in w, which would hide whether the next call
    // touches it.
    w = L"keep";
    c.GetResult(3, 5, w);
    EXPECT_EQ(w, L"keep");
    c.GetResult(3, 0, w);
    EXPECT_EQ(w, L"zero");
    c.GetResult(3, 0, s);
    EXPECT_EQ(s, "zero");
    EXPECT_EQ(c.GetResultArraySize(3), 1);
}

TEST(Command, EventsBehaveAsResults) {
    CmdProbe::Access c;
    c.SetEvent(0, 9);
    c.SetEvent(1, std::string("evt"));
    c.SetEventArraySize(2, 1);
    c.SetEvent(2, 0, 5);
    int v = 0;
    c.GetEvent(0, v);
    EXPECT_EQ(v, 9);
    std::wstring w;
    c.GetEvent(1, w);
    EXPECT_EQ(w, L"evt");
    c.GetEvent(2, 0, v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(c.GetEventArraySize(2), 1);
    w = L"keep";
    c.GetEvent(3, 0, w);
    EXPECT_EQ(w, L"keep");
    std::string s;
    // The plain key of the text array was not written, so this read throws, although the element
    // read above returned quietly.
    EXPECT_THROW(c.GetEvent(3, s), PropertyException);
}

// A literal is neither std::string nor std::wstring, so these calls depend on overload resolution.
// Adding or changing an overload can send them elsewhere.
TEST(Command, TextLiteralsReachTheTextForms) {
    CmdProbe::Access c;
    c.SetParam(1, "lit");
    c.SetResult(1, L"wide lit");
    c.SetEvent(1, "narrow lit");
    EXPECT_EQ(c.GetString("Text"), "lit");
    EXPECT_EQ(c.GetStringW("RText"), L"wide lit");
    EXPECT_EQ(c.GetStringW("EText"), L"narrow lit");
    // Position 4 accepts only the pointer form, so a text overload taking nullptr would make this
    // line throw.
    c.SetParam(4, nullptr);  // still the pointer form
    EXPECT_EQ(c.GetPointer("Observer"), nullptr);
}

// The store key is the name alone, without the list. The 7 written as a result therefore replaces
// the 1 written as a parameter, and the count stays at 1.
TEST(Command, ParameterAndResultOfOneNameShareTheValue) {
    CmdProbe::Shared c;
    c.SetParam(0, 1);
    c.SetResult(1, 7);  // result 1 is "Level" too
    int v = 0;
    c.GetParam(0, v);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(c.getCount(), 1);
}

TEST(Command, DescriptionNamedAfterConcreteClass) {
    CmdProbe::Access c;
    CommandDesc* d = c.GetCommandDesc();
    // The constructor passes only a description text; the expected name is the concrete class
    // qualified by its enclosing struct.
    EXPECT_EQ(d->GetCommandNameW(), L"CmdProbe::Access");
    EXPECT_EQ(d->GetCommandDescW(), L"access probe");
    EXPECT_EQ(c.GetParamCount(), 6);
    EXPECT_EQ(c.GetResultCount(), 6);
    EXPECT_EQ(c.GetEventCount(), 6);
    EXPECT_EQ(d->GetResultNameW(1), L"RText");
}

TEST(Command, FlagsAndInstances) {
    EXPECT_EQ(Command::COMMAND_TYPE, 0);
    Command base;
    // The base class has no instance to offer, so code that calls GetInstance has to allow for
    // null.
    EXPECT_EQ(base.GetInstance(), nullptr);
    EXPECT_FALSE(base.IsShield());
    EXPECT_TRUE(base.CanExecute());
    EXPECT_FALSE(base.IsRunning());
    base.EnableShield(true);
    base.EnableExecute(false);
    EXPECT_TRUE(base.IsShield());
    EXPECT_FALSE(base.CanExecute());

    CmdProbe::Access proto;
    // Gives the prototype a value, so that the empty store of the new instance shows that values
    // are not carried over.
    proto.SetParam(0, 3);
    Command* fresh = proto.GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetSubjectName(), "CmdProbe::Access");
    EXPECT_EQ(fresh->GetParamCount(), 6);
    EXPECT_EQ(fresh->getCount(), 0);  // an empty store
    delete fresh;                     // through the base pointer
}

TEST(Command, ClearingTheRunFlagNotifiesOnce) {
    // Declared before the command and so destroyed after it, which keeps the attached pointer
    // valid for the command's whole life. It records the senders, so one comparison checks both
    // their number and identity.
    struct Counter : Observer {
        void Update(Subject* s) override { seen.push_back(s); }
        std::vector<Subject*> seen;
    } counter;
    CmdProbe::Access c;
    c.Attach(&counter);
    c.SetRunFlag(true);
    EXPECT_TRUE(c.IsRunning());
    // Cancel clears the running state silently. The later SetRunFlag(false) still notifies
    // although IsRunning is already false, so the notice belongs to that call and not to a change
    // of state.
    c.Cancel();
    EXPECT_FALSE(c.IsRunning());
    EXPECT_TRUE(counter.seen.empty());
    c.SetRunFlag(false);
    EXPECT_EQ(counter.seen, std::vector<Subject*>{&c});
}

}  // namespace
