// SetupProbe against the simulated notebook's disks: the cache-disk search
// in this process, and the program's exit code from its test build run as a
// process of its own.
#include "disk.h"

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// The simulated drive calls read their values from the component of this name, so the two must
// agree.
constexpr wchar_t kDisks[] = L"Disks";
constexpr DWORD kUsb = 7;
constexpr DWORD kSsd = 1;
constexpr DWORD kHdd = 7200;

// The defaults describe an internal hard disk. The helpers below fill the fields by position, so
// reordering them changes what the helpers build.
struct Drive {
    DWORD number;
    DWORD rotation = kHdd;
    DWORD sizeMB = 500000;
    DWORD bus = 11;
    const wchar_t* productId = L"";
    bool geometryFails = false;
};

Drive Hdd(DWORD number) { return {number}; }
// 32000 MB lies below kCacheDiskMaxMB (65536) and the 240000 MB of LargeSsd above it, so the two
// fall on different sides of the size pass.
Drive SmallSsd(DWORD number, const wchar_t* id = L"") { return {number, kSsd, 32000, 11, id}; }
Drive LargeSsd(DWORD number) { return {number, kSsd, 240000}; }
Drive UsbStick(DWORD number) { return {number, kHdd, 16000, kUsb}; }

void Install(const std::vector<Drive>& drives) {
    // Without this, drives of the previous row would remain present beside the new ones.
    simnb::Clear(kDisks);
    for (const Drive& d : drives) {
        const std::wstring n = L"Drive" + std::to_wstring(d.number) + L".";
        simnb::SetDword(kDisks, n + L"Present", 1);
        simnb::SetDword(kDisks, n + L"Rotation", d.rotation);
        simnb::SetDword(kDisks, n + L"SizeMB", d.sizeMB);
        simnb::SetDword(kDisks, n + L"Bus", d.bus);
        simnb::SetString(kDisks, n + L"ProductId", d.productId);
        simnb::SetDword(kDisks, n + L"GeometryFails", d.geometryFails ? 1 : 0);
    }
}

class SetupProbeTest : public ::testing::Test {
protected:
    // Lives as long as one test, and holds the state that both this process and the started
    // program read.
    testsupport::ScopedSimInstance sim_{L"setupprobe"};
};

// Each row: the drives, the cache disk found and the fixed-disk count.
TEST_F(SetupProbeTest, CacheDiskSearch) {
    // A large drive whose size query fails reports -1, which passes the small-disk limit. Row
    // "failed size counts as small" therefore expects drive 2 although it holds 240000 MB.
    Drive failingSize = LargeSsd(2);
    failingSize.geometryFails = true;
    const struct Row {
        const char* name;
        std::vector<Drive> drives;
        int cacheDisk;
        int fixedDisks;
    } rows[] = {
        {"no drives", {}, -1, 0},
        {"HDD and small SSD", {Hdd(0), SmallSsd(1)}, 1, 2},
        {"single SSD", {SmallSsd(0)}, 0, 1},
        {"HDDs only", {Hdd(0), Hdd(1)}, -1, 2},
        // The stick does not hide the disk behind the internal ones.
        {"USB stick first", {UsbStick(0), Hdd(1), SmallSsd(2)}, 2, 2},
        {"USB SSD only", {Hdd(0), {1, kSsd, 32000, kUsb}}, -1, 1},
        {"gap in numbers", {Hdd(0), SmallSsd(3)}, 3, 2},
        {"one small of two SSDs", {SmallSsd(0), LargeSsd(1)}, 0, 2},
        {"no small SSD: the last SSD", {LargeSsd(0), LargeSsd(1), Hdd(2)}, 1, 3},
        {"failed size counts as small", {LargeSsd(0), Hdd(1), failingSize}, 2, 3},
        {"small SSDs, P4 chosen", {Hdd(0), SmallSsd(1, L"SSD P4 cache"), SmallSsd(2, L"Other")}, 1, 3},
        {"small SSDs, i100 chosen", {SmallSsd(0, L"ACME i100"), SmallSsd(1, L"Other"), Hdd(2)}, 0, 3},
        {"small SSDs, no id: the last", {Hdd(0), SmallSsd(1, L"A"), SmallSsd(2, L"B")}, 2, 3},
        {"small SSDs, last match wins", {SmallSsd(0, L"x i100"), SmallSsd(1, L"y P4")}, 1, 2},
        {"ids are case-sensitive", {SmallSsd(0, L"p4"), SmallSsd(1, L"I100")}, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Install(row.drives);
        EXPECT_EQ(setupprobe::FindCacheDisk(), row.cacheDisk);
        EXPECT_EQ(setupprobe::CountFixedDisks(), row.fixedDisks);
    }
}

// The simulation puts the id at offset 40. Offset 44 skips the four characters "SSD ", offset 52
// (40 + 12) hits the closing zero, and 4096 lies beyond the 53-byte answer.
TEST_F(SetupProbeTest, ProductIdOnlyFromInsideTheAnswer) {
    const struct Row {
        const wchar_t* id;
        DWORD offset;  // 0: where the id is
        std::wstring expected;
    } rows[] = {
        {L"SSD P4 cache", 0, L"SSD P4 cache"},
        {L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, L"ABCDEFGHIJKLMNOPQRSTUV"},  // 22 bytes at most
        {L"SSD P4 cache", 4096, L""},                                    // outside the answer
        {L"SSD P4 cache", 52, L""},                                      // at its last byte, the zero
        {L"SSD P4 cache", 44, L"P4 cache"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::wstring(row.id) << " at " << row.offset);
        Install({SmallSsd(0, row.id)});
        // Set after Install, which clears the component and would drop the override.
        if (row.offset) simnb::SetDword(kDisks, L"Drive0.ProductIdOffset", row.offset);
        EXPECT_EQ(setupprobe::Disk(0).GetProductId(), row.expected);
    }
    // With an empty id the simulated descriptor leaves its offset field 0, which GetProductId
    // takes as no id.
    Install({Hdd(0)});  // no id reported: offset 0
    EXPECT_EQ(setupprobe::Disk(0).GetProductId(), L"");
}

DWORD RunProbe() {
    const testsupport::RunResult run = testsupport::RunProgram(L"SetupProbe_simdisks.exe", {}, 30000);
    // A run that does not finish is recorded as a failure here, but the caller still gets an exit
    // code to compare.
    EXPECT_TRUE(run.finished);
    return run.exit_code;
}

// The program's answer, as the engine's power-scheme set-up reads it.
TEST_F(SetupProbeTest, ExitCode) {
    const struct Row {
        const char* name;
        std::vector<Drive> drives;
        // When false, drives still count as present because that open asks for no access. The
        // IDENTIFY open fails, so no drive appears solid-state and the exit code is 0.
        bool readWrite;
        DWORD exitCode;
    } rows[] = {
        {"HDD and small SSD", {Hdd(0), SmallSsd(1)}, true, 1},
        {"single SSD", {SmallSsd(0)}, true, 0},
        {"USB stick first", {UsbStick(0), Hdd(1), SmallSsd(2)}, true, 1},
        {"HDDs only", {Hdd(0), Hdd(1)}, true, 0},
        {"without administrator rights", {Hdd(0), SmallSsd(1)}, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Install(row.drives);
        // Must follow Install, which clears this value together with the drives.
        simnb::SetDword(kDisks, L"ReadWrite", row.readWrite ? 1 : 0);
        EXPECT_EQ(RunProbe(), row.exitCode);
    }
    // The stick ahead is passed over, and the drive behind it examined.
    Install({UsbStick(0), Hdd(1), SmallSsd(2)});
    EXPECT_EQ(RunProbe(), 1u);
    // Drive 0 is on USB and never gets an IDENTIFY. Drives 1 and 2 get one each, because a single
    // solid-state drive ends the search after the first pass.
    EXPECT_EQ(simnb::GetLines(kDisks, L"Identified"), (Lines{L"1", L"2"}));
}

TEST_F(SetupProbeTest, FailedGeometryIsReportedOnStandardOutput) {
    Drive failing = SmallSsd(1);
    failing.geometryFails = true;
    // Two solid-state drives are needed: with only one the search returns before it asks for any
    // size, and nothing would be printed.
    Install({SmallSsd(0), failing});
    const testsupport::RunResult run = testsupport::RunProgram(L"SetupProbe_simdisks.exe", {}, 30000);
    ASSERT_TRUE(run.finished);
    // The failed size of drive 1 counts as small, so both drives stay candidates. Neither has an
    // id, so the last one is taken, and two fixed disks give exit code 1.
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_NE(run.output.find("GetDriveGeometry failed. Error "), std::string::npos) << run.output;
}

}  // namespace
