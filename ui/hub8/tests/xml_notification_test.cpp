// The XML notification reader: which documents it takes, what it keeps of
// the record it reads into.
#include <ovelui/xml_notification.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// One document and the state the record must be in after reading it. The lists are compared whole,
// so an empty one means that the entry put there beforehand is gone.
struct Case {
    const char* what;
    const char* text;
    bool found;
    std::string name, pid;
    Texts params, results, events;
};

// Each case reads into a record that already holds a name, a PID and one
// entry in every list.
TEST(Hub8XmlNotification, ReadsTheRootsChildrenIntoTheRecord) {
    // Name and PID are expected to keep their old values wherever the text gives no usable one.
    // The lists never keep the old entry, not even in the cases that find no root, since they are
    // emptied whatever the text holds.
    const Case cases[] = {
        {"root and name in other cases, an empty parameter",
         "<ovelsettingscmd><NAME>x</NAME><Param/></ovelsettingscmd>", true, "x", "old-pid", {""}, {}, {}},
        {"every child kind, in order", "<OvelSettingsCmd><Name>CmdA</Name><PID>42</PID><Param>1</Param><Param>two</Param>"
         "<Result>0</Result><Event>e1</Event><Event>e2</Event></OvelSettingsCmd>",
         true, "CmdA", "42", {"1", "two"}, {"0"}, {"e1", "e2"}},
        {"a first child that is no text keeps the name and gives empty entries",
         "<OvelSettingsCmd><Name><b>n</b></Name><Result><b/>r</Result></OvelSettingsCmd>", true, "old-name", "old-pid",
         {}, {""}, {}},
        {"other elements and grandchildren are not read",
         "<OvelSettingsCmd><Other>z</Other><Param><Param>in</Param></Param></OvelSettingsCmd>", true, "old-name",
         "old-pid", {""}, {}, {}},
        {"declaration and comment before the root",
         "<?xml version=\"1.0\"?><!-- note --><OvelSettingsCmd><Name>n</Name></OvelSettingsCmd>", true, "n", "old-pid",
         {}, {}, {}},
        {"another root", "<Other><Name>y</Name><Param>p</Param></Other>", false, "old-name", "old-pid", {}, {}, {}},
        {"no element", "just text", false, "old-name", "old-pid", {}, {}, {}},
        {"empty text", "", false, "old-name", "old-pid", {}, {}, {}},
        {"no text", nullptr, false, "old-name", "old-pid", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case, so that nothing left by one case can pass for a result of
        // the next.
        XmlCmdMessage record;
        record.Name = "old-name";
        record.PID = "old-pid";
        record.Params = {"old"};
        record.Results = {"old"};
        record.Events = {"old"};
        // The null text goes in as it is, so the parser's own handling of null is tested too. The
        // fields below are compared also where false is expected.
        EXPECT_EQ(XmlCmdMessageParser(record, c.text), c.found);
        EXPECT_EQ(record.Name, c.name);
        EXPECT_EQ(record.PID, c.pid);
        EXPECT_EQ(record.Params, c.params);
        EXPECT_EQ(record.Results, c.results);
        EXPECT_EQ(record.Events, c.events);
    }
}

}  // namespace
