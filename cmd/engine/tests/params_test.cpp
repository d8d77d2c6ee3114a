/*
 * Checks the helpers that read a command's parameters by position. The optional readers return a
 * fallback or an empty text when the value can't be read, while RequiredParam throws. Each test
 * sets values on a fresh Probe and reads them back.
 */
#include <ovelcmd/engine/params.h>

#include <ovelcmd/ovelcmd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Positions: 0 a number, 1 a text, 2 an observer pointer; 3 is past the end.
class Probe : public Command {
public:
    Probe() {
        SetDesc(L"parameter probe");
        // The order of these calls fixes the positions the tests use.
        AddParam("Value", OVELCMD_TYPE_VALUE, L"");
        AddParam("Text", OVELCMD_TYPE_STRING, L"");
        AddParam("Observer", OVELCMD_TYPE_OBSERVER, L"");
    }
};

TEST(ParamReaders, NumberFallsBackWhenUnsetOrNotANumber) {
    Probe probe;
    EXPECT_EQ(ovelcmd::ParamOr(probe, 0, -1), -1);  // not set
    probe.SetParam(0, 7);
    EXPECT_EQ(ovelcmd::ParamOr(probe, 0, -1), 7);
    probe.SetParam(1, L"text");
    // The position holds a value, but of the wrong type, so the fallback still wins.
    EXPECT_EQ(ovelcmd::ParamOr(probe, 1, -1), -1);  // a text position
    EXPECT_EQ(ovelcmd::ParamOr(probe, 3, -1), -1);  // past the end
    EXPECT_EQ(ovelcmd::ParamOr(probe, -1, -1), -1);
}

TEST(ParamReaders, PointerFallsBackWhenUnset) {
    Probe probe;
    int target = 0;
    EXPECT_EQ(ovelcmd::ParamOr<void*>(probe, 2, nullptr), nullptr);
    probe.SetParam(2, static_cast<void*>(&target));
    EXPECT_EQ(ovelcmd::ParamOr<void*>(probe, 2, nullptr), &target);
}

TEST(ParamReaders, TextsReadEitherWidthAndAreEmptyWhenUnreadable) {
    Probe probe;
    EXPECT_EQ(ovelcmd::TextParam(probe, 1), L"");
    EXPECT_EQ(ovelcmd::NarrowTextParam(probe, 1), "");
    probe.SetParam(1, "narrow");
    EXPECT_EQ(ovelcmd::TextParam(probe, 1), L"narrow");
    EXPECT_EQ(ovelcmd::AnsiTextParam(probe, 1), L"narrow");

    // A second instance, because the first already holds a narrow text at this position.
    Probe wide;
    wide.SetParam(1, L"wide");
    EXPECT_EQ(ovelcmd::NarrowTextParam(wide, 1), "wide");
    EXPECT_EQ(ovelcmd::AnsiTextParam(wide, 1), L"wide");
    EXPECT_EQ(ovelcmd::TextParam(wide, 0), L"");  // a number position
    EXPECT_EQ(ovelcmd::TextParam(wide, 3), L"");
}

TEST(ParamReaders, RequiredNumberThrowsWhenUnset) {
    Probe probe;
    // The exception tells the cases apart: a number position without a value throws
    // PropertyException, a text position CommandDescException.
    EXPECT_THROW(ovelcmd::RequiredParam(probe, 0), PropertyException);
    EXPECT_THROW(ovelcmd::RequiredParam(probe, 1), CommandDescException);
    probe.SetParam(0, 3);
    EXPECT_EQ(ovelcmd::RequiredParam(probe, 0), 3);
}

}  // namespace
