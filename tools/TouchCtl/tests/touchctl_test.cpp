// TouchCtl as the touch-screen commands run it: a real process under Wine,
// talking through hidapi to the simulated controller behind the stand-ins of
// hid.dll and cfgmgr32.dll, in a working folder of the test's own.
#include <controller.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kController[] = L"TouchController";

// Fixture for running the real TouchCtl against the simulated controller. A test first sets the
// controller's state as named values under kController, then calls Run, which starts the program
// and returns its printed text. Afterwards the test checks that text, the recorded bus traffic in
// "Reads" and "Writes", and the checksum file. Those records live outside the program's process,
// so they outlast a run and add up over several runs until they are deleted.
class TouchCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // The tag and the process id keep test processes that run side by side out of each other's
        // folder. The checksum file is deleted next, because one left by an earlier process with
        // the same id would make CrcText report a file that this test never wrote.
        folder_ = std::wstring(temp) + L"touchctl-" + testsupport::PrefixTag() + L"-" +
                  std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        ::DeleteFileW(CrcFile().c_str());
        // Three different bytes, so a wrong byte order would show: the program joins 23, C1 and
        // AB, low byte first, to 0xABC123. The letters also tell lower-case from upper-case
        // output.
        simnb::SetDword(kController, L"ConfigChecksum", 0xABC123);
    }
    // The file goes first, because RemoveDirectoryW removes nothing but an empty folder.
    void TearDown() override {
        ::DeleteFileW(CrcFile().c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }

    // Runs TouchCtl with these arguments and returns what it printed. The checks are EXPECT, not
    // ASSERT, so the output still reaches the caller after a failure and can appear in its
    // messages.
    std::string Run(const std::vector<std::wstring>& args) {
        testsupport::ProcessOptions options;
        options.capture_output = true;
        options.working_dir = folder_;
        auto r = testsupport::RunProgram(testsupport::SuiteDir() + L"..\\TouchCtl.exe", args, 30000, options);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 0u);
        std::string out = r.output;
        // Redirected text output has "\r\n" line ends; the expected strings are written with "\n".
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
        return out;
    }
    std::wstring CrcFile() const { return folder_ + L"\\cfgcrc.txt"; }
    // The checksum file's exact content, or nullopt when there is no file, which keeps "not
    // written" apart from "written empty". Binary mode leaves a stray line end visible.
    std::optional<std::string> CrcText() const {
        std::ifstream in(CrcFile().c_str(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::wstring> Lines(const wchar_t* name) { return simnb::GetLines(kController, name); }
    // The table line the program should print for this many objects. The checksum covers the 7
    // information bytes and the 6-byte entries but not its own 3 bytes: for 9 objects the program
    // reads 57 table bytes, while the checksum runs over 61 bytes from address 0.
    static std::string TableLine(int objects) {
        const std::vector<unsigned char> memory = mxtsim::MemoryImage(objects);
        char line[96];
        std::snprintf(line, sizeof line, "[+] Object Table %d EA, %d Byte Read (CRC:%06X) ", objects,
                      6 * objects + 3, static_cast<unsigned>(mxtsim::TableChecksum(memory.data(), 7 + 6 * objects)));
        return line;
    }

    // A member, so it is constructed before SetUp stores the checksum and destroyed after
    // TearDown.
    testsupport::ScopedSimInstance sim_{L"touchctl"};
    std::wstring folder_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The object table in one, two or three chunks; the switch's write at the
// command processor (9 objects: at 0x54, 20 objects: at 0x96) after the
// "report all" write at its offset 3.
TEST_F(TouchCtlTest, ReadsTheTableAndWritesAtTheCommandProcessor) {
    // Reads are "address+length" and writes "address=value", both in hexadecimal addresses. 9
    // objects make a table of 57 bytes, which fits one chunk of 60; 20 objects make 123 bytes,
    // read as 60 + 60 + 3 at 7, 0x43 and 0x7F. The program looks at the second character of the
    // option alone, so "/C" calibrates just as "-c" does.
    const struct Row {
        int objects;
        const wchar_t* option;
        std::vector<std::wstring> reads;
        std::vector<std::wstring> writes;
        const char* printed;
    } rows[] = {
        {9, L"-r", {L"0000+7", L"0007+57"}, {L"0057=01", L"0054=01"}, "\n\n[*] Reset!!!\n"},
        {20, L"/C", {L"0000+7", L"0007+60", L"0043+60", L"007F+3"}, {L"0099=01", L"0098=01"},
         "\n\n[*] Calibrate!!!\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.objects);
        simnb::SetDword(kController, L"Objects", static_cast<DWORD>(row.objects));
        // Both records would otherwise still hold the traffic of the previous row.
        simnb::DeleteValue(kController, L"Reads");
        simnb::DeleteValue(kController, L"Writes");
        const std::string out = Run({row.option});
        EXPECT_TRUE(Has(out, "[-] HID Device Found\n[-] Type: 3EB 211D\n")) << out;
        EXPECT_TRUE(Has(out, "[-] Product:      Atmel maXTouch Control\n")) << out;
        EXPECT_TRUE(Has(out, "[+] Open Atmel maXTouch Control Device\n")) << out;
        EXPECT_TRUE(Has(out, "[+] Family A2, Variant: 0, Ver: 10, Build AA \n")) << out;
        EXPECT_TRUE(Has(out, "[+] Total Table Size: " + std::to_string(6 * row.objects + 3) + "\n")) << out;
        EXPECT_TRUE(Has(out, TableLine(row.objects))) << out;
        EXPECT_TRUE(Has(out, "[*] Exit Proxy Mode\n")) << out;
        EXPECT_TRUE(Has(out, row.printed)) << out;
        EXPECT_EQ(Lines(L"Reads"), row.reads);
        EXPECT_EQ(Lines(L"Writes"), row.writes);
        // Reset and calibrate must leave no checksum file; that belongs to the "f" switch.
        EXPECT_FALSE(CrcText());
    }
}

TEST_F(TouchCtlTest, TheChecksumGoesToTheFileOrWithTheUsage) {
    simnb::SetDword(kController, L"Objects", 9);
    Run({L"-f"});
    EXPECT_EQ(CrcText(), std::optional<std::string>("abc123"));  // lower case, no line end
    const std::string usage = Run({});
    EXPECT_TRUE(Has(usage, "\n========================================\nUsage:\n\n\t-c : Calibrate\n\t-r : Reset\n"
                           "CFG Checksum: 0xabc123\n"))
        << usage;
    // One character, or an unknown one: nothing after the common start.
    simnb::DeleteValue(kController, L"Writes");
    // "c" is shorter than two characters and returns before the switch; "-x" reaches its default
    // case.
    for (const wchar_t* arg : {L"c", L"-x"}) {
        const std::string out = Run({arg});
        // "!!!" ends the calibrate and reset messages and also the one for a missing device, so
        // its absence rules out all three.
        EXPECT_FALSE(Has(out, "!!!")) << out;
    }
    // One "report all" write from each of the two runs, at 0x54 + 3, and no write by a switch.
    EXPECT_EQ(Lines(L"Writes"), (std::vector<std::wstring>{L"0057=01", L"0057=01"}));
}

// The reader gives up after its 101 polls instead of waiting for ever, configChecksum keeps its
// initial 0, and "-f" still writes the file, padded to six digits.
TEST_F(TouchCtlTest, WithoutTheCommandProcessorsMessageTheChecksumIsZero) {
    simnb::SetDword(kController, L"NoMessage", 1);
    const std::string out = Run({L"-f"});
    EXPECT_FALSE(Has(out, "Exit Proxy Mode")) << out;
    EXPECT_EQ(CrcText(), std::optional<std::string>("000000"));
}

TEST_F(TouchCtlTest, WithoutADeviceNothingIsWritten) {
    for (const wchar_t* injection : {L"Absent", L"PathPadding"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(injection)));
        // Also drops the previous injection, so the second pass fails for its own reason.
        simnb::Clear(kController);
        // 300 characters of padding alone exceed the 256-character path buffer in OpenBridge.
        simnb::SetDword(kController, injection, std::wstring(injection) == L"Absent" ? 1 : 300);
        const std::string out = Run({L"-f"});
        EXPECT_TRUE(Has(out, "\n[!] No Atmel maXTouch Control Device !!!\n")) << out;
        // A path longer than TouchCtl's buffer is listed but not opened.
        EXPECT_EQ(Has(out, "[-] Unable to open mXT Touch Control Device\n"), injection[0] == L'P') << out;
        EXPECT_FALSE(CrcText());
        EXPECT_TRUE(Lines(L"Reads").empty());
    }
}

TEST_F(TouchCtlTest, AnUnpluggedBridgeSkipsTheSwitchsWrite) {
    // Unplugged after the information block and the table: instead of the
    // command processor's message.
    simnb::SetDword(kController, L"Objects", 9);
    // With 9 objects the table comes in one report, so two good reads are the information block
    // and the table, and the third returns -1. By then OnTable has already sent "report all".
    simnb::SetDword(kController, L"FailAfter", 2);
    const std::string out = Run({L"-c"});
    EXPECT_TRUE(Has(out, "Read Error FFFFFFFF, -1\n [*] Brdige Detached \n")) << out;
    // The message is printed whether or not the device is open; just the write depends on it.
    EXPECT_TRUE(Has(out, "\n\n[*] Calibrate!!!\n")) << out;
    EXPECT_EQ(Lines(L"Writes"), std::vector<std::wstring>{L"0057=01"});  // "report all" only
    // Writing the file needs no device, so it is still created, with the checksum that never
    // arrived as zero.
    Run({L"-f"});
    EXPECT_EQ(CrcText(), std::optional<std::string>("000000"));
}

}  // namespace
