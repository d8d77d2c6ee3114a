// The BIOS-interface library stand-ins, loaded by name and called through
// GetProcAddress as the suite does, against the simulated notebook.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <ovel/tirn/entry_points.h>
#include <ovel/tirn/probe.h>
#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace testsupport;

namespace {

constexpr wchar_t kBios[] = L"Bios";
using Bytes = std::vector<unsigned char>;
using States = std::vector<std::pair<std::wstring, DWORD>>;

class BiosLibrary {
public:
    explicit BiosLibrary(const wchar_t* file) : module_(::LoadLibraryW(file)) {}
    [[nodiscard]] bool Loaded() const { return module_.valid(); }

    // Gives null when the library lacks the export, which the load test relies on for GetBiosMode.
    // Nothing checks Fn against the real function, so pass the types from entry_points.h; a wrong
    // one would compile and then call with the wrong arguments.
    template <typename Fn>
    Fn Entry(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module_.get(), name)));
    }

    struct Reply {
        int status = -1;
        std::array<unsigned char, 16> bytes{};
    };
    // One call with a zeroed 16-byte buffer holding the request bytes.
    Reply Call(int function, const Bytes& request) const {
        Reply r;
        // The copy has no bounds check, so a request may hold at most 16 bytes. Bytes it doesn't
        // fill stay zero, and the recorded line drops them again at its end.
        std::copy(request.begin(), request.end(), r.bytes.begin());
        r.status = Entry<CallBIOSInterfaceFn>("CallBIOSInterface")(function, r.bytes.data());
        return r;
    }
    // The probe takes two request bytes, and its answer comes back in the same two, so the reply
    // can go straight to tirn::IsProbeAnswer or, for a refused probe, to tirn::IsProbeRequest.
    Reply Probe(int function) const {
        Bytes request(2);
        tirn::WriteProbeRequest(request.data());
        return Call(function, request);
    }

private:
    ovel::UniqueModule module_;
};

// Builds the line that "Calls" holds after a probe, low byte of the request word first: a word of
// 0x1234 sent to function 0x81 would read "81: 34 12". Both bytes are printed in full, while the
// recorder drops trailing zeros, so the two agree only while the high byte of the word is not
// zero.
std::wstring ProbeLine(int function) {
    wchar_t line[32];
    swprintf(line, std::size(line), L"%02X: %02X %02X", function, tirn::kProbeRequest & 0xFF, tirn::kProbeRequest >> 8);
    return line;
}

// Every function code the simulated BIOS answers.
constexpr int kFunctionCodes[] = {0x04, 0x09, 0x0B, 0x10, 0x11, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
                                  0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6D, 0x6E, 0x74, 0x75, 0x77,
                                  0x78, 0x79, 0x7A, 0x7F, 0x81, 0x82, 0x84, 0x86};

// Fixture for tests that need one loaded library. TIRN3.dll does not export GetBiosMode, so a test
// of that call has to load WTIRN.dll itself.
class TirnStandin : public ::testing::Test {
protected:
    // Must stay declared before lib_: members are built in this order, and DllMain already reads
    // "Absent" from the store while the library loads. Destruction runs the other way, so the
    // library goes first.
    ScopedSimInstance sim_{L"tirn"};
    BiosLibrary lib_{L"TIRN3.dll"};
};

}  // namespace

TEST(TirnLibraries, EachFileLoadsByNameWithItsEntryPoints) {
    ScopedSimInstance sim(L"tirn-files");
    struct Case {
        const wchar_t* file;
        bool has_bios_mode;
    };
    for (const Case& c : {Case{L"WTIRN.dll", true}, Case{L"TIRN3.dll", false}, Case{L"TIRN2.dll", false}}) {
        SCOPED_TRACE(c.file);
        BiosLibrary lib(c.file);
        ASSERT_TRUE(lib.Loaded());
        for (const char* name : {"InitBIOSInterface", "CallBIOSInterface", "GetTirnErrorMsgW", "GetBiosDataThroughDrvr"})
            EXPECT_NE(lib.Entry<void*>(name), nullptr) << name;
        // Checks both directions: WTIRN.dll must export GetBiosMode, and the other two must not.
        EXPECT_EQ(lib.Entry<void*>("GetBiosMode") != nullptr, c.has_bios_mode);
        EXPECT_EQ(lib.Entry<InitBIOSInterfaceFn>("InitBIOSInterface")(), 0);
        EXPECT_EQ(simnb::GetLines(kBios, L"Entries").back(), std::wstring(c.file) + L" InitBIOSInterface");
    }
}

// DllMain reads "Absent" only on process attach. A failed load leaves no module behind, so the
// second LoadLibrary attaches anew and sees the cleared value.
TEST(TirnLibraries, AbsentLibraryDoesNotLoad) {
    ScopedSimInstance sim(L"tirn-absent");
    simnb::SetDword(kBios, L"Absent", 1);
    EXPECT_FALSE(BiosLibrary(L"TIRN2.dll").Loaded());
    simnb::SetDword(kBios, L"Absent", 0);
    EXPECT_TRUE(BiosLibrary(L"TIRN2.dll").Loaded());
}

// The values are set by a separate simctl.exe after lib_ was loaded, so this passes only if the
// library shares the store between processes and reads it at call time, not at load time.
TEST_F(TirnStandin, InitResultAndBiosModeComeFromAnotherProcess) {
    EXPECT_EQ(RunProgram(L"simctl.exe", {L"set", kBios, L"InitResult", L"dword", L"4"}).exit_code, 0u);
    EXPECT_EQ(RunProgram(L"simctl.exe", {L"set", kBios, L"BiosMode", L"dword", L"0"}).exit_code, 0u);
    EXPECT_EQ(lib_.Entry<InitBIOSInterfaceFn>("InitBIOSInterface")(), 4);

    BiosLibrary w8(L"WTIRN.dll");
    // Starts at the opposite of the expected answer, here and again below, so that a call which
    // leaves the out parameter alone fails the test.
    int mode = 1;
    w8.Entry<GetBiosModeFn>("GetBiosMode")(&mode);
    EXPECT_EQ(mode, 0);
    simnb::SetDword(kBios, L"BiosMode", 1);
    mode = 0;
    w8.Entry<GetBiosModeFn>("GetBiosMode")(&mode);
    EXPECT_EQ(mode, 1);
}

TEST_F(TirnStandin, ProbeIsAnsweredForEverySupportedFunction) {
    for (int code : kFunctionCodes) {
        SCOPED_TRACE(code);
        auto r = lib_.Probe(code);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(tirn::IsProbeAnswer(r.bytes.data()));
    }
    // Unknown code, and a function the machine lacks.
    simnb::SetDword(kBios, L"Fn81.Supported", 0);
    // 0x55 is in no function table and 0x81 has just been switched off; both must look the same to
    // a caller. Status 3 comes with an untouched buffer: the probe request is still there, and so
    // is the 0x80 of the read.
    for (int code : {0x55, 0x81}) {
        SCOPED_TRACE(code);
        auto probe = lib_.Probe(code);
        EXPECT_EQ(probe.status, 3);
        EXPECT_TRUE(tirn::IsProbeRequest(probe.bytes.data()));
        auto read = lib_.Call(code, {0x80});
        EXPECT_EQ(read.status, 3);
        EXPECT_EQ(read.bytes[0], 0x80);
    }
}

TEST_F(TirnStandin, CallsAreRecordedWithTheirRequestBytes) {
    lib_.Probe(0x81);
    lib_.Call(0x81, {0x81, 0x81});
    lib_.Call(0x04, {});
    lib_.Call(0x32, {0x01, 0x00, 0x80});
    // Only trailing zeros are dropped: the request 01 00 80 keeps its middle zero, while the
    // all-zero request leaves nothing after "04:". The probe is recorded like other calls.
    EXPECT_EQ(simnb::GetLines(kBios, L"Calls"),
              (std::vector<std::wstring>{ProbeLine(0x81), L"81: 81 81", L"04:", L"32: 01 00 80"}));
}

TEST_F(TirnStandin, FunctionsReadAndSetTheirFeatureState) {
    struct Case {
        const char* what;
        int function;
        Bytes request;
        States before;
        Bytes reply;  // leading reply bytes
        States after;
    };
    // Each row sets "before", makes one call, then compares the reply and "after". Only as many
    // reply bytes are compared as the row lists, so an empty reply checks the status alone. In the
    // power meter row 0x1234 comes back as 34 12 in bytes 2 and 3, and the unset meters 3 and 4
    // read as zero in bytes 4 to 7.
    const Case cases[] = {
        {"fast BIOS read", 0x81, {0x80}, {{L"FastBios", 1}}, {1}, {{L"FastBios", 1}}},
        {"fast BIOS off", 0x81, {0x81, 0x80}, {{L"FastBios", 1}}, {0}, {{L"FastBios", 0}}},
        {"fast BIOS on", 0x81, {0x81, 0x81}, {}, {1}, {{L"FastBios", 1}}},
        {"fast on set", 0x82, {0x81, 0x01}, {}, {1}, {{L"FastOn", 1}}},
        {"fast on other sub-command", 0x82, {0x82}, {{L"FastOn", 1}}, {1}, {{L"FastOn", 1}}},
        {"iSCT set", 0x84, {0x81, 0x01}, {}, {1}, {{L"Isct", 1}}},
        {"fast start on", 0x6E, {0x81}, {}, {1}, {{L"FastStart", 1}}},
        {"battery life extender read", 0x65, {0x80}, {{L"BatteryLifeExtender", 1}}, {1}, {}},
        {"battery life extender off", 0x66, {0x80}, {{L"BatteryLifeExtender", 1}}, {0}, {{L"BatteryLifeExtender", 0}}},
        {"chargeable USB bad switch", 0x68, {0x05}, {{L"ChargeableUsb", 1}}, {0xFF}, {{L"ChargeableUsb", 1}}},
        {"chargeable USB read", 0x67, {0x80}, {{L"ChargeableUsb", 1}}, {1}, {}},
        {"feature flags", 0x0B, {0x20}, {{L"FeatureFlags", 0x28}}, {0x28}, {}},
        {"silent mode with option", 0x32, {0x01, 0x00, 0x81}, {}, {1}, {{L"SilentMode", 1}, {L"SilentOption", 0x81}}},
        {"etiquette read", 0x31, {}, {{L"SilentMode", 1}}, {1}, {}},
        {"brightness write", 0x11, {0x07}, {}, {7}, {{L"BrightnessLevel", 7}}},
        {"brightness read", 0x10, {}, {{L"BrightnessLevel", 3}}, {3}, {}},
        {"LCD backlight off", 0x2E, {0x00}, {{L"LcdBacklight", 1}}, {0}, {{L"LcdBacklight", 0}}},
        {"LCD backlight read", 0x2D, {}, {{L"LcdBacklight", 0}}, {0}, {}},
        {"touchpad write", 0x30, {0x03}, {}, {3}, {{L"Touchpad", 3}}},
        {"touchpad read", 0x2F, {}, {{L"Touchpad", 0}}, {0}, {}},
        {"devices read", 0x69, {},
         {{L"Wlan", 0}, {L"Wwan", 2}, {L"Bluetooth", 1}, {L"Webcam", 1}, {L"Microphone", 0}}, {0, 2, 1, 1, 0}, {}},
        {"devices set, 2 unchanged", 0x6A, {1, 1, 0, 2, 2},
         {{L"Wlan", 0}, {L"Wwan", 0}, {L"Bluetooth", 1}, {L"Webcam", 0}, {L"Microphone", 1}}, {1, 1, 0, 0, 1},
         {{L"Wlan", 1}, {L"Wwan", 1}, {L"Bluetooth", 0}, {L"Webcam", 0}, {L"Microphone", 1}}},
        {"fast start flags in byte 1", 0x6D, {0x80}, {{L"FastStartFlags", 0x02}}, {0x00, 0x02}, {}},
        {"eco mode on", 0x74, {0x81}, {}, {1}, {{L"EcoMode", 1}}},
        {"radio power up", 0x75, {0x81}, {{L"WirelessPower", 0}}, {1, 0, 0}, {{L"WirelessPower", 1}}},
        {"radio power down", 0x75, {0x82}, {{L"WirelessPower", 1}}, {0}, {{L"WirelessPower", 0}}},
        {"radio power not sequenced", 0x75, {0x81}, {{L"WirelessPower", 2}}, {2}, {{L"WirelessPower", 2}}},
        {"radio power asked with 84", 0x75, {0x84}, {{L"WirelessPower", 0}}, {0}, {{L"WirelessPower", 0}}},
        {"power meter words", 0x77, {0x80}, {{L"PowerMeter1", 0x21}, {L"PowerMeter2", 0x1234}, {L"PowerMeter5", 0xFFFF}},
         {0x21, 0, 0x34, 0x12, 0, 0, 0, 0, 0xFF, 0xFF}, {}},
        {"keyboard state", 0x78, {0x80}, {{L"KeyboardBacklightState", 0}}, {0}, {}},
        {"keyboard level and levels", 0x78, {0x81},
         {{L"KeyboardBacklightLevel", 3}, {L"KeyboardBacklightMaxLevel", 5}}, {3, 5}, {}},
        {"keyboard set level", 0x78, {0x82, 0x04}, {}, {4}, {{L"KeyboardBacklightLevel", 4}}},
        {"keyboard automatic on", 0x78, {0x83, 0x00}, {}, {}, {{L"KeyboardBacklightAuto", 1}}},
        {"keyboard automatic off", 0x78, {0x83, 0x01}, {{L"KeyboardBacklightAuto", 1}}, {}, {{L"KeyboardBacklightAuto", 0}}},
        {"mute LED on", 0x79, {0x81, 0x01}, {}, {1}, {{L"MuteLed", 1}}},
        {"airplane LED on", 0x7A, {0x82, 0xE6, 0x01}, {}, {0x82, 0xE6, 0x01}, {{L"AirplaneLed", 1}}},
        {"function 7A state", 0x7A, {0x80, 0xCD}, {{L"Function7AState", 8}}, {0x80, 0xCD, 8}, {}},
        {"FFSR present", 0x7F, {0x80}, {{L"FfsrAvailable", 1}}, {1}, {}},
        {"FFSR state", 0x7F, {0x81}, {{L"Ffsr", 1}}, {1}, {}},
        {"FFSR off", 0x7F, {0x82}, {{L"Ffsr", 1}}, {0}, {{L"Ffsr", 0}}},
        {"display manager event", 0x09, {0x83}, {}, {0x83}, {{L"DisplayManagerEvent", 0x83}}},
        {"capability flags", 0x86, {0x80, 0xE7}, {}, {0x80, 0xE7}, {{L"FeatureConfig", 0xE7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance per row keeps one row's state out of the next; many rows leave "before"
        // empty and count on unset values. The library stays loaded throughout.
        ScopedSimInstance machine(L"tirn-case");
        for (const auto& [name, value] : c.before) simnb::SetDword(kBios, name, value);
        auto r = lib_.Call(c.function, c.request);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.begin() + c.reply.size()), c.reply);
        for (const auto& [name, value] : c.after) EXPECT_EQ(simnb::GetDword(kBios, name), value) << name.c_str();
    }
}

TEST_F(TirnStandin, ModelNameIsZeroTerminatedAndCutTo15Characters) {
    simnb::SetString(kBios, L"ModelName", L"NP900X3C");
    auto r = lib_.Call(0x04, {});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data())), "NP900X3C");

    // Twenty letters, of which A to O, the first 15, fit in front of the terminator in byte 15.
    // The comparison below spans all 16 bytes, so it covers the terminator too.
    simnb::SetString(kBios, L"ModelName", L"ABCDEFGHIJKLMNOPQRST");
    r = lib_.Call(0x04, {});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data()), 16), std::string("ABCDEFGHIJKLMNO\0", 16));
}

// The hardware feature library passes 11-byte buffers: no reply may reach
// beyond them (the model name, read by the engine only, stops at 16).
TEST_F(TirnStandin, RepliesStayInsideTheCallersBuffer) {
    // Longer than the 15 characters that fit, so function 04 writes as far as it ever does.
    simnb::SetString(kBios, L"ModelName", L"ABCDEFGHIJKLMNOPQRST");
    for (int code : kFunctionCodes) {
        for (unsigned char sub : {0x00, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85}) {
            SCOPED_TRACE(std::to_string(code) + "/" + std::to_string(sub));
            std::array<unsigned char, 32> buffer;
            buffer.fill(0xEE);
            // Just the 11 bytes a caller owns are zeroed; the other 21 keep 0xEE as a guard
            // pattern, and a write there shows up unless it writes that same value.
            std::fill(buffer.begin(), buffer.begin() + 11, 0);
            buffer[0] = sub;
            lib_.Entry<CallBIOSInterfaceFn>("CallBIOSInterface")(code, buffer.data());
            size_t first_guard = code == 0x04 ? 16 : 11;
            for (size_t i = first_guard; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
        }
    }
}

TEST_F(TirnStandin, FailureStatusLeavesBufferAndStateAndHasAText) {
    simnb::SetDword(kBios, L"Fn81.Status", 12);
    auto r = lib_.Call(0x81, {0x81, 0x81});
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.bytes[0], 0x81);
    EXPECT_EQ(r.bytes[1], 0x81);
    // No value at all, rather than 0: the failed set never wrote the state.
    EXPECT_EQ(simnb::GetDword(kBios, L"FastBios"), std::nullopt);
    EXPECT_EQ(lib_.Probe(0x81).status, 0);  // the function itself exists

    auto text_of = lib_.Entry<GetTirnErrorMsgWFn>("GetTirnErrorMsgW");
    wchar_t text[tirn::kErrorTextCapacity] = {};
    text_of(12, text, tirn::kErrorTextCapacity);
    EXPECT_STREQ(text, L"BIOS error 12");
    simnb::SetString(kBios, L"ErrorText", L"ERROR! MemIO function call fail");
    // Room for seven characters including the terminator, so the text is cut after six, "ERROR!".
    wchar_t small[7] = {};
    text_of(12, small, 7);
    EXPECT_STREQ(small, L"ERROR!");
    // CallBIOSInterface goes to "Calls", not to "Entries", so just the two text requests appear
    // here, with the code but not the capacity.
    EXPECT_EQ(simnb::GetLines(kBios, L"Entries"),
              (std::vector<std::wstring>{L"TIRN3.dll GetTirnErrorMsgW 12", L"TIRN3.dll GetTirnErrorMsgW 12"}));
}

// A refusal is visible in byte 0 alone. The status is 0 as for a success, so a caller that checks
// only the status would take the switch as done.
TEST_F(TirnStandin, RefusedRequestAnswersFFWithStatusZero) {
    simnb::SetDword(kBios, L"BatteryLifeExtender", 0);
    simnb::SetDword(kBios, L"Fn66.Refuse", 1);
    auto r = lib_.Call(0x66, {0x81});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.bytes[0], 0xFF);
    EXPECT_EQ(simnb::GetDword(kBios, L"BatteryLifeExtender"), 0u);
}

// With Keep set, a switch reports status 0 but leaves the state as it was. Trace: on with Keep
// answers 0, on without Keep stores 1, off with Keep still answers 1. The middle call matters,
// since it makes the last answer differ from the first and shows that the reply is the stored
// state, not a constant.
TEST_F(TirnStandin, KeptSwitchAnswersDoneWithTheOldState) {
    for (int function : {0x66, 0x68, 0x6E, 0x74}) {
        SCOPED_TRACE(function);
        wchar_t keep[16];
        swprintf(keep, 16, L"Fn%02X.Keep", function);
        simnb::SetDword(kBios, keep, 1);
        auto on = lib_.Call(function, {0x81});
        EXPECT_EQ(on.status, 0);
        EXPECT_EQ(on.bytes[0], 0);
        simnb::SetDword(kBios, keep, 0);
        EXPECT_EQ(lib_.Call(function, {0x81}).bytes[0], 1);
        simnb::SetDword(kBios, keep, 1);
        EXPECT_EQ(lib_.Call(function, {0x80}).bytes[0], 1);
    }
}

TEST_F(TirnStandin, BiosDataBlockComesFromTheStore) {
    const char block[] = "xx$KORVANEPC DISPMGR";
    // The size leaves out the literal's own terminator, so 20 bytes are stored and byte 20 of the
    // caller's block must keep its 0xEE filler.
    simnb::SetBinary(kBios, L"BiosData", block, sizeof block - 1);
    std::vector<unsigned char> data(tirn::kBiosDataSize, 0xEE);
    EXPECT_EQ(lib_.Entry<GetBiosDataThroughDrvrFn>("GetBiosDataThroughDrvr")(data.data()), 0);
    EXPECT_EQ(std::string(data.begin(), data.begin() + sizeof block - 1), block);
    EXPECT_EQ(data[sizeof block - 1], 0xEE);  // the caller zeroes the rest
}

TEST_F(TirnStandin, AnotherProcessSeesAndChangesTheSameBios) {
    ASSERT_EQ(RunProgram(L"simctl.exe", {L"set", kBios, L"FastBios", L"dword", L"1"}).exit_code, 0u);
    EXPECT_EQ(lib_.Call(0x81, {0x80}).bytes[0], 1);

    // The child loads a different library file and sends 81 80 to function 0x81, which sets the
    // state to 0. Byte 0 of the reply is that new state; byte 1 is the 80 of the request, left in
    // place.
    RunResult child = RunProgram(L"tirn_call.exe", {L"WTIRN.dll", L"81", L"81", L"80"});
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exit_code, 0u);
    EXPECT_EQ(child.output, "0: 00 80 00 00 00 00 00 00 00 00 00\n");
    EXPECT_EQ(simnb::GetDword(kBios, L"FastBios"), 0u);
    // The read made by this process was recorded earlier in the same list, so the child's call is
    // the last line.
    EXPECT_EQ(simnb::GetLines(kBios, L"Calls").back(), L"81: 81 80");
}
