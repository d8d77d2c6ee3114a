// Fast start on notebook and desktop flavours, with the backup, lock and
// restore of the power-button settings.
#include "bios_feature_fixture.h"

#include <ovelcmd/system/fast_start.h>

#include <scheme_store.h>
#include <simnb/state.h>
#include <testsupport/registry.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <ovel/unique_handle.h>

#include <gmock/gmock.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace bios1test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Security descriptor for the locked state, owned by the Administrators group. Users and
// Administrators may only read the key, while SYSTEM and the creator-owner entry keep full access.
// CI passes each entry on to subkeys, and P keeps the parent's entries out.
const wchar_t kReadOnly[] = L"O:BAG:SYD:P(A;CI;KR;;;BU)(A;CI;KR;;;BA)(A;CI;KA;;;SY)(A;CI;KA;;;CO)";
// Differs from kReadOnly in two entries: Users gain write access and Administrators gain full
// access, which is what lets the settings be changed again.
const wchar_t kWritable[] = L"O:BAG:SYD:P(A;CI;KRKW;;;BU)(A;CI;KA;;;BA)(A;CI;KA;;;SY)(A;CI;KA;;;CO)";

// Builds the exact command lines expected from one lock or unlock. Lock and unlock cover the same
// five settings and differ in the descriptor alone. The tests compare with ElementsAreArray, so a
// call that is missing, repeated or out of order fails.
std::vector<std::wstring> LockCalls(const wchar_t* descriptor) {
    std::vector<std::wstring> lines;
    for (const wchar_t* setting :
         {L"9d7815a6-7ee4-497e-8888-515a05f02364", L"5ca83367-6e45-459f-a27b-476b1d01c936",
          L"7648efa3-dd9c-4e3e-b566-50f929386280", L"96996bc0-ad50-47ec-923b-6f41874dd9eb",
          L"94ac6d29-73ce-41a6-809f-6363ba21b47e"})
        lines.push_back(std::wstring(L"powercfg.exe -SETSECURITYDESCRIPTOR ") + setting + L" " + descriptor);
    return lines;
}

// Reads the whole file in binary mode, so bytes 0x0A and 0x1A arrive unchanged. A file that cannot
// be opened gives an empty vector, just as an empty file does, so callers check the size before
// using the content.
std::vector<unsigned char> FileBytes(const wchar_t* path) {
    std::vector<unsigned char> bytes;
    FILE* file = ::_wfopen(path, L"rb");
    if (!file) return bytes;
    // An int, because fgetc returns EOF outside the range of a byte. In a char, a data byte 0xFF
    // could be taken for the end of the file.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    return bytes;
}

// Answers true for folders as well as files, which FirstBackupCreatesTheFolders relies on.
bool FileExists(const wchar_t* path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

class FastStartTest : public BiosFeatureTest {
protected:
    void SetUp() override {
        BiosFeatureTest::SetUp();
        // InitFastStart sets the status from the simulated machine, so the reset to 0 has to
        // follow it. Each test then starts from "off" whatever was read.
        ovelcmd::InitFastStart();
        ovelcmd::FastStartStatus() = 0;
    }

    // Every scheme's mains values of the three settings the desktop flavour
    // changes, made distinct per scheme. The values hold bytes 0x0A and 0x1A,
    // which a text stream would rewrite or stop at.
    void GiveSchemesDistinctValues() {
        DWORD n = 0;
        for (const std::wstring& scheme : Schemes()) {
            // With three schemes the hibernate values are 0x1A0A00, 0x1A0A01 and 0x1A0A02, stored
            // low byte first as 00 0A 1A 00 and so on. They alone are distinct in every scheme, so
            // a record restored to the wrong scheme shows up here.
            SetSchemeValue(scheme, kSleepSubgroup, kHibernateAfter, true, 0x1A0A00 + n);
            // Gives 2, 3, 2 for three schemes. None of these is 1, the value the desktop flavour
            // writes, so a restore that did nothing cannot pass.
            SetSchemeValue(scheme, kButtonSubgroup, kPowerButton, true, 2 + n % 2);
            SetSchemeValue(scheme, kButtonSubgroup, kSleepButton, true, 0x0A);
            SetSchemeValue(scheme, kSleepSubgroup, kHybridSleep, true, 1);
            ++n;
        }
    }

    // The mains values of one scheme, taken before and after a switch. An empty optional means
    // that the scheme has no such value, and it equals only another empty one. Hybrid sleep is not
    // part of the comparison.
    struct Values {
        std::optional<DWORD> hibernate, power, sleep;
        bool operator==(const Values& o) const {
            return hibernate == o.hibernate && power == o.power && sleep == o.sleep;
        }
    };
    // The last argument of SchemeValue selects the mains value; false would read the battery one.
    static Values AcValues(const std::wstring& scheme) {
        return {SchemeValue(scheme, kSleepSubgroup, kHibernateAfter, true),
                SchemeValue(scheme, kButtonSubgroup, kPowerButton, true),
                SchemeValue(scheme, kButtonSubgroup, kSleepButton, true)};
    }
};

TEST_F(FastStartTest, NotebookOnSetsSleepOnBothPowerSourcesAndTellsWindows) {
    SetChassisType(10);
    // Has to exist before the push, because it counts the setting-change messages that arrive
    // during the command.
    SettingChangeWindow window;
    const std::wstring active = ActiveScheme();
    // A desktop-only setting that the notebook flavour leaves alone.
    SetSchemeValue(kBalanced, kSleepSubgroup, kHibernateAfter, true, 1800);

    Push(L"CmdFastStart::OnEnable");

    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 1);
    EXPECT_EQ(Bios(L"FastStart"), 1u);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 1u);
    EXPECT_EQ(StartPowerButtonAction(), L"16");
    // A single notice for the whole switch, not one for each scheme or button.
    EXPECT_EQ(window.Count(), 1);
    for (const std::wstring& scheme : Schemes()) {
        SCOPED_TRACE(scheme);
        // Three buttons on two power sources make six values for each scheme, and all of them must
        // be 1, in the inactive schemes too.
        for (const wchar_t* setting : {kPowerButton, kSleepButton, kLidClose}) {
            EXPECT_EQ(SchemeValue(scheme, kButtonSubgroup, setting, true), 1u);
            EXPECT_EQ(SchemeValue(scheme, kButtonSubgroup, setting, false), 1u);
        }
    }
    EXPECT_EQ(SchemeValue(kBalanced, kSleepSubgroup, kHibernateAfter, true), 1800u);
    EXPECT_EQ(ActiveScheme(), active);
    // Activating the current scheme again has to come last: values written into the active scheme
    // take effect only once it is activated anew.
    EXPECT_EQ(SchemeCalls().back(), L"PowerSetActiveScheme " + active);
    // The notebook flavour neither saves the old values nor calls powercfg to lock them.
    EXPECT_FALSE(FileExists(ovelcmd::PreviousSchemeFilePath().c_str()));
    EXPECT_THAT(ToolCalls(), IsEmpty());
}

// A top-level window on a thread of its own, as other programs' windows are,
// that answers WM_SETTINGCHANGE by sending a message back to `back` (on the
// thread that tells the windows) before it returns.
class AnsweringBackWindow {
public:
    // Lies in the WM_APP range, which the system leaves to applications, so no system message can
    // be mistaken for it.
    static constexpr UINT kBack = WM_APP + 0x61;

    // Starts the thread and waits until its window exists. The thread sets hwnd_ and the window's
    // user data before it signals ready_, so a broadcast sent after the constructor returns finds
    // a window that can count it.
    explicit AnsweringBackWindow(HWND back) : back_(back) {
        ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"Bios1AnsweringBackWindow";
            ::RegisterClassW(&wc);
            // Created on the new thread, because a window's messages are handled by the thread
            // that made it. On the test thread the window would not stand for another program.
            hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"Bios1 answering back", WS_OVERLAPPED, 0, 0, 10, 10,
                                      nullptr, nullptr, wc.hInstance, nullptr);
            ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            ::SetEvent(ready_.get());
            // The loop ends when GetMessageW returns 0 for WM_QUIT. The window is then destroyed
            // here, since only the thread that created a window may destroy it.
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
            ::DestroyWindow(hwnd_);
        });
        ::WaitForSingleObject(ready_.get(), 10000);
    }
    // WM_QUIT goes to the thread's queue, not to the window, and ends the loop above. The join
    // then makes sure that Proc no longer uses this object's members once they are destroyed.
    ~AnsweringBackWindow() {
        ::PostThreadMessageW(::GetWindowThreadProcessId(hwnd_, nullptr), WM_QUIT, 0, 0);
        thread_.join();
    }
    // Atomic because the window's thread counts and the test thread reads.
    std::atomic<int> changes{0};

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Null for the messages that arrive while CreateWindowExW is still running, as the user
        // data is set after it returns. Those go straight to DefWindowProcW.
        auto* self = reinterpret_cast<AnsweringBackWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Counts only the plain form of the message, with both parameters zero, so that other
        // setting changes on the machine do not disturb the count.
        if (self && message == WM_SETTINGCHANGE && wParam == 0 && lParam == 0) {
            ++self->changes;
            // The send below keeps this window from answering the broadcast until the test thread
            // has served kBack or 10 seconds have passed. That is the situation the test needs:
            // the teller waits for a window that waits for the teller.
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(self->back_, kBack, 0, 0, SMTO_NORMAL, 10000, &answer);
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND back_;
    ovel::UniqueHandle ready_;
    HWND hwnd_ = nullptr;
    std::thread thread_;
};

// True just while SetStartMenuPowerButtonAction runs. BackProc uses it to tell a message served in
// the middle of the call from one served afterwards.
std::atomic<bool> g_telling{false};
// g_back counts every kBack message, g_backWhileTelling those that came in during the call. The
// test wants the first above zero and the second at zero.
std::atomic<int> g_backWhileTelling{0}, g_back{0};
LRESULT CALLBACK BackProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == AnsweringBackWindow::kBack) {
        ++g_back;
        if (g_telling) ++g_backWhileTelling;
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// While the windows are told of the change, the telling thread (the command
// server's) takes no message another thread sends it: a request would be
// served in the middle of the command.
TEST_F(FastStartTest, TellingTheWindowsOfTheStartButtonChangeTakesNoOtherSentMessage) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &BackProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Bios1BackWindow";
    ::RegisterClassW(&wc);
    // Belongs to the test thread, so a message sent to it from another thread is served only when
    // this thread pumps, or waits in a way that lets sent messages in.
    HWND back = ::CreateWindowExW(0, wc.lpszClassName, L"Bios1 back", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(back, nullptr);
    {
        // Lives in an inner block so that its thread has ended before the window it sends to is
        // destroyed.
        AnsweringBackWindow other(back);
        g_telling = true;
        ovelcmd::SetStartMenuPowerButtonAction(1);
        g_telling = false;
        EXPECT_EQ(StartPowerButtonAction(), L"16");
        // The other window's message is taken now that the telling is over.
        EXPECT_TRUE(testsupport::PumpUntil([] { return g_back.load() > 0; }, 10000));
        // One broadcast reached the other window. Without this check, a zero count below could
        // also mean that nobody was told.
        EXPECT_EQ(other.changes.load(), 1);
        EXPECT_EQ(g_backWhileTelling.load(), 0) << "a sent message was taken while the windows were told";
    }
    ::DestroyWindow(back);
}

TEST_F(FastStartTest, NotebookOffRestoresShutDownAndKeepsTheButtonsAtSleep) {
    SetChassisType(2);  // an all-in-one takes the same flavour
    // Starts from a machine that is already on, so the first push has to run the whole switch
    // again and not stop at "no change".
    ovelcmd::FastStartStatus() = 1;
    SetBios(L"FastStart", 1);
    SettingChangeWindow window;
    Push(L"CmdFastStart::OnEnable");
    Push(L"CmdFastStart::OnDisable");

    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 0);
    EXPECT_EQ(Bios(L"FastStart"), 0u);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 0u);
    EXPECT_EQ(StartPowerButtonAction(), L"2");
    // One notice for each of the two pushes.
    EXPECT_EQ(window.Count(), 2);
    // Switching off on this flavour does not bring back earlier button values: the lid setting
    // keeps the 1 that OnEnable wrote.
    EXPECT_EQ(SchemeValue(kBalanced, kButtonSubgroup, kLidClose, false), 1u);
    EXPECT_THAT(ToolCalls(), IsEmpty());
}

TEST_F(FastStartTest, DesktopOnSavesChangesAndLocksMainsValues) {
    SetChassisType(3);
    GiveSchemesDistinctValues();
    // A battery value next to the mains values that are about to change, to show that only the
    // mains side is written.
    SetSchemeValue(kBalanced, kSleepSubgroup, kHibernateAfter, false, 900);
    const std::vector<std::wstring> schemes = Schemes();
    ASSERT_EQ(schemes.size(), 3u);
    // Has to be read before the push, which overwrites these values.
    std::vector<Values> before;
    for (const std::wstring& scheme : schemes) before.push_back(AcValues(scheme));

    Push(L"CmdFastStart::OnEnable");

    // The backup: one 276-byte record per scheme, stored byte for byte.
    const std::vector<unsigned char> bytes = FileBytes(ovelcmd::PreviousSchemeFilePath().c_str());
    ASSERT_EQ(bytes.size(), 3u * 276u);
    // Records are stored in the order in which Schemes() lists the schemes. Record 2, for example,
    // starts at byte 552 and belongs to schemes[2].
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        ovelcmd::PowerButtonBackupRecord record;
        std::memcpy(&record, bytes.data() + i * 276, 276);
        wchar_t expected[64];
        // Goes through the GUID so that the expected text has the form StringFromGUID2 writes,
        // with braces and capital letters. The scheme's own text may be spelled differently.
        GUID g = powersim::ParseGuid(schemes[i]).value();
        ::StringFromGUID2(g, expected, 64);
        EXPECT_STREQ(record.schemeGuidText, expected);
        EXPECT_EQ(record.hibernateAfterAc, *before[i].hibernate);
        EXPECT_EQ(record.powerButtonAc, *before[i].power);
        EXPECT_EQ(record.sleepButtonAc, *before[i].sleep);
        // GiveSchemesDistinctValues set hybrid sleep to 1 in all schemes, and Values does not hold
        // it, so it is checked apart.
        EXPECT_EQ(record.hybridSleepAc, 1u);
    }
    // The hibernate timer goes to 0 and both buttons to 1. The values set up before were all
    // different from these, so each one must have been written.
    for (const std::wstring& scheme : schemes) EXPECT_TRUE((AcValues(scheme) == Values{0u, 1u, 1u})) << scheme;
    EXPECT_EQ(SchemeValue(kBalanced, kSleepSubgroup, kHibernateAfter, false), 900u);  // battery untouched
    EXPECT_THAT(ToolCalls(), ElementsAreArray(LockCalls(kReadOnly)));
    EXPECT_EQ(Bios(L"FastStart"), 1u);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 1u);
    EXPECT_EQ(StartPowerButtonAction(), L"16");
}

TEST_F(FastStartTest, DesktopOffUnlocksAndRestoresTheSavedValues) {
    SetChassisType(3);
    GiveSchemesDistinctValues();
    std::vector<Values> before;
    for (const std::wstring& scheme : Schemes()) before.push_back(AcValues(scheme));
    Push(L"CmdFastStart::OnEnable");
    // Drops the calls recorded while switching on, so that ToolCalls below holds the unlock alone
    // and not the five lock calls before it.
    simnb::DeleteValue(L"Recorder", L"Calls");

    Push(L"CmdFastStart::OnDisable");

    std::size_t i = 0;
    // Pairs values by position, which holds because no scheme is added or removed between the two
    // listings.
    for (const std::wstring& scheme : Schemes()) EXPECT_TRUE(AcValues(scheme) == before[i++]) << scheme;
    EXPECT_THAT(ToolCalls(), ElementsAreArray(LockCalls(kWritable)));
    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 0);
    EXPECT_EQ(Bios(L"FastStart"), 0u);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 0u);
    EXPECT_EQ(StartPowerButtonAction(), L"2");
    // The restore leaves the backup file in place.
    EXPECT_TRUE(FileExists(ovelcmd::PreviousSchemeFilePath().c_str()));
}

TEST_F(FastStartTest, DesktopOnTwiceStillRestoresTheUsersValues) {
    SetChassisType(3);
    GiveSchemesDistinctValues();
    std::vector<Values> before;
    for (const std::wstring& scheme : Schemes()) before.push_back(AcValues(scheme));
    Push(L"CmdFastStart::OnEnable");
    // By now the schemes hold 0, 1, 1. If this second push saved them over the first backup,
    // OnDisable would restore those and the user's values would be lost.
    Push(L"CmdFastStart::OnEnable");
    Push(L"CmdFastStart::OnDisable");

    std::size_t i = 0;
    for (const std::wstring& scheme : Schemes()) EXPECT_TRUE(AcValues(scheme) == before[i++]) << scheme;
}

TEST_F(FastStartTest, DesktopOffWithoutBackupStillUnlocksAndSwitchesOff) {
    SetChassisType(3);
    SetBios(L"FastStart", 1);
    Push(L"CmdFastStart::OnDisable");

    // With no records to restore, the five unlock calls are still made. Otherwise settings locked
    // earlier would stay read-only once the backup is gone.
    EXPECT_THAT(ToolCalls(), ElementsAreArray(LockCalls(kWritable)));
    EXPECT_EQ(SchemeValue(kBalanced, kButtonSubgroup, kPowerButton, true), 1u);  // as it was
    EXPECT_EQ(StartPowerButtonAction(), L"2");
    EXPECT_EQ(Bios(L"FastStart"), 0u);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 0u);
}

TEST_F(FastStartTest, RestoreWithAnAddedSchemeRestoresTheThreeSaved) {
    SetChassisType(3);
    GiveSchemesDistinctValues();
    std::vector<Values> before;
    for (const std::wstring& scheme : Schemes()) before.push_back(AcValues(scheme));
    Push(L"CmdFastStart::OnEnable");
    // Added after the backup, so the file holds three records while the machine has four schemes.
    const GUID added = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    {
        // The block ends this access to the store before the calls below work on the schemes.
        powersim::StoreAccess store;
        store.AddScheme(added, L"Added");
    }
    SetSchemeValue(powersim::GuidText(added), kButtonSubgroup, kPowerButton, true, 1);

    Push(L"CmdFastStart::OnDisable");

    const std::vector<std::wstring> schemes = Schemes();
    ASSERT_EQ(schemes.size(), 4u);
    // The added scheme is listed last, so indexes 0 to 2 still match the values taken before.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(AcValues(schemes[i]) == before[i]) << schemes[i];
    // No record belongs to the added scheme, so it keeps the 1 it was given above.
    EXPECT_EQ(SchemeValue(schemes[3], kButtonSubgroup, kPowerButton, true), 1u);
}

// Other programs of the suite keep files below the maker's folder (the OSD's
// log): a test that needs the folder missing moves it aside and puts it back.
class MakerFolderAside {
public:
    // Cuts the last part off the backup folder to get the maker's folder:
    // C:\ProgramData\KORVANE\KorvaneSettingsHub becomes C:\ProgramData\KORVANE. When that folder
    // does not exist, aside_ stays empty and there is nothing to put back.
    MakerFolderAside() {
        const std::wstring hub = ovelcmd::PreviousSchemeFolder();
        maker_ = hub.substr(0, hub.rfind(L'\\'));
        if (::GetFileAttributesW(maker_.c_str()) == INVALID_FILE_ATTRIBUTES) return;
        // A name beside the original keeps the move a plain rename on the same volume, and the
        // process id keeps test runs apart.
        aside_ = maker_ + L".aside-" + std::to_wstring(::GetCurrentProcessId());
        // After a failed move the real folder is still in place. Clearing aside_ then keeps the
        // destructor from deleting anything in it.
        if (!::MoveFileExW(maker_.c_str(), aside_.c_str(), 0)) aside_.clear();
    }
    // Removes what the test made from the inside out, because RemoveDirectoryW takes only empty
    // folders. The maker's folder has to be gone before the move, which does not replace an
    // existing target.
    ~MakerFolderAside() {
        if (aside_.empty()) return;
        ::DeleteFileW(ovelcmd::PreviousSchemeFilePath().c_str());
        ::RemoveDirectoryW(ovelcmd::PreviousSchemeFolder().c_str());
        ::RemoveDirectoryW(maker_.c_str());
        ::MoveFileExW(aside_.c_str(), maker_.c_str(), 0);
    }
    // A copy would delete the folders and move the original back a second time.
    MakerFolderAside(const MakerFolderAside&) = delete;
    MakerFolderAside& operator=(const MakerFolderAside&) = delete;

private:
    std::wstring maker_;
    std::wstring aside_;
};

TEST_F(FastStartTest, FirstBackupCreatesTheFolders) {
    // Declared first so that it is destroyed last, and also when the assertion below leaves the
    // test early.
    const MakerFolderAside aside;
    ::DeleteFileW(ovelcmd::PreviousSchemeFilePath().c_str());
    ::RemoveDirectoryW(L"C:\\ProgramData\\KORVANE\\KorvaneSettingsHub");
    ::RemoveDirectoryW(L"C:\\ProgramData\\KORVANE");
    ASSERT_FALSE(FileExists(L"C:\\ProgramData\\KORVANE")) << "another file keeps the folder";
    ovelcmd::FastStartModel& model = ovelcmd::EngineFastStartModel();
    ovelcmd::BackupSchemeButtonSettings(model);
    // The backup itself fills in the scheme count of the engine's model.
    EXPECT_EQ(model.schemeCount, 3);
    EXPECT_EQ(FileBytes(ovelcmd::PreviousSchemeFilePath().c_str()).size(), 828u);
    // A second backup writes over the first.
    ovelcmd::BackupSchemeButtonSettings(model);
    // Still 3 times 276 bytes. Appending would have given 1656.
    EXPECT_EQ(FileBytes(ovelcmd::PreviousSchemeFilePath().c_str()).size(), 828u);
}

// Descriptors made by the test: under Wine files report no owner by default.
TEST(BackupTrustTest, OnlyTheSystemsOwnObjectsThatAreNoLinksAreTrusted) {
    // One row: an object's descriptor and attributes, and the answer expected for them.
    struct Case {
        const wchar_t* descriptor;
        DWORD attributes;
        bool trusted;
    };
    // The writing process's own account, and another user.
    constexpr wchar_t kSelf[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";
    PSID self = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(kSelf, &self));
    // The owner and the attributes decide, not the access list. SYSTEM, Administrators and the
    // process's own account are accepted as owners; an account that differs only in its last
    // number, 1002 for 1001, is not, nor are Everyone and Users. The last two rows show that a
    // link is refused even with an accepted owner.
    const Case cases[] = {
        {L"O:SYD:(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY, true},
        {L"O:BAD:(A;;FA;;;BA)", FILE_ATTRIBUTE_NORMAL, true},
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, true},
        {L"D:(A;;FA;;;WD)", FILE_ATTRIBUTE_DIRECTORY, false},  // no owner: nothing says who made it
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1002D:(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY, false},
        {L"O:WDD:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, false},
        {L"O:BUD:(A;;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, false},
        {L"O:SYD:(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {L"O:BAD:(A;;FA;;;BA)", FILE_ATTRIBUTE_REPARSE_POINT, false},
    };
    for (const Case& c : cases) {
        // Turned into a printable string first, because a wide string cannot be streamed into the
        // trace message directly.
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.descriptor)));
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // The conversion allocates the descriptor, so each round frees its own with LocalFree.
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.descriptor, SDDL_REVISION_1, &descriptor,
                                                                           nullptr));
        EXPECT_EQ(ovelcmd::IsTrustedBackupObject(c.attributes, descriptor, self), c.trusted);
        ::LocalFree(descriptor);
    }
    // Without a descriptor no owner can be known, so the answer is no.
    EXPECT_FALSE(ovelcmd::IsTrustedBackupObject(FILE_ATTRIBUTE_NORMAL, nullptr, self));
    PSECURITY_DESCRIPTOR mine = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:(A;;FA;;;SY)", SDDL_REVISION_1, &mine, nullptr));
    // The same owner is accepted in the table above, where the account is passed in. Without it
    // the owner matches nothing.
    EXPECT_FALSE(ovelcmd::IsTrustedBackupObject(FILE_ATTRIBUTE_NORMAL, mine, nullptr));  // no account to compare
    ::LocalFree(mine);
    ::LocalFree(self);
}

TEST_F(FastStartTest, BackupFolderIsFoundThroughTheProgramDataFolder) {
    wchar_t expanded[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramData%", expanded, MAX_PATH);
    // The expected path is expanded at run time, so the test also holds where the program data
    // folder is not on drive C. The file name has to match letter for letter, or a backup written
    // earlier would not be found.
    EXPECT_EQ(ovelcmd::PreviousSchemeFilePath(), std::wstring(expanded) + L"\\KORVANE\\KorvaneSettingsHub\\prePowerShceme.dat");
}

// Someone else made the maker's folder first: the backup neither writes nor
// reads below it.
TEST_F(FastStartTest, AFolderOwnedBySomeoneElseIsNotUsed) {
    const MakerFolderAside aside;
    const std::wstring hub = ovelcmd::PreviousSchemeFolder();
    const std::wstring maker = hub.substr(0, hub.rfind(L'\\'));
    ::DeleteFileW(ovelcmd::PreviousSchemeFilePath().c_str());
    ::RemoveDirectoryW(hub.c_str());
    ::RemoveDirectoryW(maker.c_str());
    PSECURITY_DESCRIPTOR planted = nullptr;
    // Owned by Everyone, with full access for Everyone that files and folders below inherit.
    // Access rights therefore cannot stop the write, so a missing file points to the ownership
    // check.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                       &planted, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, planted, FALSE};
    ASSERT_TRUE(::CreateDirectoryW(maker.c_str(), &attributes));
    ::LocalFree(planted);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Reads the owner back, since a file system may accept the descriptor and yet keep no owner.
    ASSERT_EQ(::GetNamedSecurityInfoW(maker.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                      nullptr, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Worked out before the descriptor is freed, because owner points into that memory.
    const bool ownerKept = owner && ::IsWellKnownSid(owner, WinWorldSid);
    ::LocalFree(descriptor);

    ovelcmd::FastStartModel model;
    model.schemeCount = 1;
    ovelcmd::WritePreviousSchemeFile(model, std::vector<ovelcmd::PowerButtonBackupRecord>(1));
    // Noted before the clean-up, and checked after it, so that the planted folder is removed even
    // when the test is skipped.
    const bool written = FileExists(ovelcmd::PreviousSchemeFilePath().c_str());
    ::RemoveDirectoryW(hub.c_str());
    ::RemoveDirectoryW(maker.c_str());
    if (!ownerKept) GTEST_SKIP() << "this file system keeps no owner";
    EXPECT_FALSE(written);
}

TEST_F(FastStartTest, ReadStopsAtAPartialRecordAndAtTheSchemeCount) {
    ovelcmd::FastStartModel model;
    model.schemeCount = 3;
    std::vector<ovelcmd::PowerButtonBackupRecord> records(3);
    for (DWORD i = 0; i < 3; ++i) {
        // The 128 is the size of the text field in characters, not in bytes.
        std::swprintf(records[i].schemeGuidText, 128, L"{0000000%u-0000-0000-0000-000000000000}", i);
        records[i].powerButtonAc = 0x1A;  // the end-of-file byte of a text stream
    }
    ovelcmd::WritePreviousSchemeFile(model, records);
    // The result is the smaller of two numbers: the whole records in the file and the model's
    // scheme count. Here both are 3; with the count at 2 the third record is left unread.
    EXPECT_EQ(ovelcmd::ReadPreviousSchemeFile(model).size(), 3u);
    model.schemeCount = 2;
    EXPECT_EQ(ovelcmd::ReadPreviousSchemeFile(model).size(), 2u);

    // Two and a half records on disk.
    FILE* file = ::_wfopen(ovelcmd::PreviousSchemeFilePath().c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    // Writes 652 bytes: two whole records and 100 of the third one's 276.
    std::fwrite(records.data(), 1, 276 * 2 + 100, file);
    std::fclose(file);
    model.schemeCount = 3;
    const auto read = ovelcmd::ReadPreviousSchemeFile(model);
    // The cut-off third record is dropped whole instead of being returned half filled.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].powerButtonAc, 0x1Au);
    EXPECT_STREQ(read[1].schemeGuidText, records[1].schemeGuidText);

    ::DeleteFileW(ovelcmd::PreviousSchemeFilePath().c_str());
    // A missing file reads as no records, not as an error.
    EXPECT_THAT(ovelcmd::ReadPreviousSchemeFile(model), IsEmpty());
}

TEST_F(FastStartTest, UnsupportedStatusStillSwitchesAndStaysTwo) {
    SetChassisType(10);
    // Status 2 stands for a machine without support. The commands still switch the BIOS, the
    // registry and the start button, but must not replace the 2 with 1 or 0.
    ovelcmd::FastStartStatus() = 2;
    Push(L"CmdFastStart::OnEnable");
    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 2);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 1u);
    EXPECT_EQ(StartPowerButtonAction(), L"16");
    EXPECT_THAT(BiosCalls(0x6E), ElementsAre(L"6E: 81"));
    Push(L"CmdFastStart::OnDisable");
    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 2);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 0u);
}

TEST_F(FastStartTest, UnknownChassisTakesTheNonDesktopFlavour) {
    // No chassis read: PC type 0.
    Push(L"CmdFastStart::OnEnable");
    EXPECT_FALSE(FileExists(ovelcmd::PreviousSchemeFilePath().c_str()));
    // The lid value on battery is written by the notebook flavour and not by the desktop one, so
    // together with the missing backup file it shows which flavour ran.
    EXPECT_EQ(SchemeValue(kBalanced, kButtonSubgroup, kLidClose, false), 1u);
}

TEST_F(FastStartTest, GetStatusFollowsTheHardwareLibrary) {
    struct Case {
        const char* name;
        DWORD featureFlags;
        std::optional<DWORD> userMode;
        int expected;
    };
    // The feature flag comes first: with 0x20 the status is 2 although the user's mode is 1.
    // Without the flag the user's mode is returned as it is, and a missing value counts as 0.
    const Case cases[] = {
        {"BIOS without fast start", 0x20, 1, 2},
        {"on", 0, 1, 1},
        {"off", 0, 0, 0},
        {"no value", 0, std::nullopt, 0},
        {"switch on at next start", 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBios(L"FeatureFlags", c.featureFlags);
        // Removes the value of the row before, which the "no value" row would otherwise read.
        testsupport::RegDeleteValue(HKEY_CURRENT_USER, L"Software\\Korvane\\settingshub\\FastStart", L"FastStartMode");
        if (c.userMode)
            testsupport::RegSetDword(HKEY_CURRENT_USER, L"Software\\Korvane\\settingshub\\FastStart", L"FastStartMode",
                                     *c.userMode);
        // No row expects 7, so a match below proves that the command wrote the shared status.
        ovelcmd::FastStartStatus() = 7;
        EXPECT_EQ(Result(Push(L"CmdFastStart::GetStatus")), c.expected);
        EXPECT_EQ(ovelcmd::FastStartStatus().load(), c.expected);
    }
}

TEST_F(FastStartTest, TirnCallSetsOnlyTheBiosFlagUnlessUnsupported) {
    ovelcmd::FastStartStatus() = 2;
    Push(L"CmdFastStart::SetFastStartTirnCall");
    // With status 2 the command does not reach the BIOS at all, unlike OnEnable, which still calls
    // it.
    EXPECT_THAT(BiosCalls(0x6E), IsEmpty());

    ovelcmd::FastStartStatus() = 0;
    Push(L"CmdFastStart::SetFastStartTirnCall");
    EXPECT_THAT(BiosCalls(0x6E), ElementsAre(L"6E: 81"));
    EXPECT_EQ(Bios(L"FastStart"), 1u);
    // Neither the status nor the registry mode follows the BIOS flag here. OnEnable would have set
    // both.
    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 0);
    EXPECT_FALSE(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode").has_value());
}

TEST_F(FastStartTest, ModeAtStartBringsTheBiosInLine) {
    struct Case {
        std::optional<DWORD> mode;
        std::optional<DWORD> modeAfter;
        bool switchedOn;
    };
    // Mode 2 asks for a switch-on at the next start: the BIOS is called and the mode becomes 1.
    // Mode 1 calls the BIOS again and stays. Mode 0 and a missing value make no call, and a
    // missing value is not created.
    const Case cases[] = {{2, 1, true}, {1, 1, true}, {0, 0, false}, {std::nullopt, std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode ? static_cast<int>(*c.mode) : -1);
        // The calls are counted for each row, so those of the row before have to go.
        ClearBiosCalls();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kFastStartKey);
        if (c.mode) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kFastStartKey, L"FastStartMode", *c.mode);
        ovelcmd::ApplyFastStartModeAtStart();
        EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), c.modeAfter);
        EXPECT_EQ(BiosCalls(0x6E).size(), c.switchedOn ? 1u : 0u);
    }
}

// A BIOS that answers the switch-on as done but stays off: the rest of the
// switch still runs, and the next start asks the BIOS again.
TEST_F(FastStartTest, SwitchOnTheBiosDidNotTakeIsRetriedAtTheNextStart) {
    SetChassisType(10);
    // Makes the simulated BIOS answer the call but keep its old state.
    SetBios(L"Fn6E.Keep", 1);
    Push(L"CmdFastStart::OnEnable");
    EXPECT_THAT(BiosCalls(0x6E), ElementsAre(L"6E: 81"));
    EXPECT_EQ(Bios(L"FastStart", 0), 0u);
    // The status and the stored mode say "on" although the BIOS is still off. The stored mode 1 is
    // what makes the next start try again.
    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 1);
    EXPECT_EQ(MachineDword(ovelcmd::kFastStartKey, L"FastStartMode"), 1u);
    EXPECT_EQ(StartPowerButtonAction(), L"16");

    SetBios(L"Fn6E.Keep", 0);
    ovelcmd::ApplyFastStartModeAtStart();
    EXPECT_EQ(Bios(L"FastStart"), 1u);
}

TEST_F(FastStartTest, StateByteCombinesBiosFlagsAndRegistry) {
    SetBios(L"FastStartFlags", 0x02);
    ovelcmd::FastStartModel& model = ovelcmd::EngineFastStartModel();
    EXPECT_EQ(ovelcmd::ReadFastStartState(model), 0x02);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kFastStartKey, L"FastStartMode", 1);
    // The BIOS flags 0x02 and the bit 0x10 for a registry mode of 1 are combined into 0x12.
    EXPECT_EQ(ovelcmd::ReadFastStartState(model), 0x12);
    EXPECT_THAT(BiosCalls(0x6D), ElementsAre(L"6D: 80", L"6D: 80"));

    // A model without a BIOS library cannot supply the flags, so only the registry's 0x10 is left.
    ovelcmd::FastStartModel unloaded;
    EXPECT_EQ(ovelcmd::ReadFastStartState(unloaded), 0x10);
}

TEST_F(FastStartTest, StartMenuButtonValues) {
    // Modes 1 and 0 are translated to 16 and 2, while 4 is stored as it is.
    for (auto [mode, text] : {std::pair{1, L"16"}, {0, L"2"}, {4, L"4"}}) {
        ovelcmd::SetStartMenuPowerButtonAction(mode);
        EXPECT_EQ(StartPowerButtonAction(), text) << mode;
    }
}

TEST_F(FastStartTest, InitReadsTheStatusFromTheHardwareLibrary) {
    SetBios(L"FeatureFlags", 0x20);
    ovelcmd::InitFastStart();
    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 2);
    SetBios(L"FeatureFlags", 0);
    // The status at start comes from the current user's key, not from the machine key that the
    // switch commands write.
    testsupport::RegSetDword(HKEY_CURRENT_USER, L"Software\\Korvane\\settingshub\\FastStart", L"FastStartMode", 1);
    ovelcmd::InitFastStart();
    EXPECT_EQ(ovelcmd::FastStartStatus().load(), 1);
    // The pointer is tested first, so a model without a library fails the check instead of
    // crashing the test.
    EXPECT_TRUE(ovelcmd::EngineFastStartModel().bios && ovelcmd::EngineFastStartModel().bios->IsLoaded());
}

}  // namespace
