// Wallpaper, screen-saver, dock-sound and audio-effect commands pushed from
// another process into the suite's command server with the real engine: the
// real sound tools run from the suite's folder against the stand-ins (the
// audio-effect server, the SetupAPI devices of the dock-sound switch).
#include <cmdtest/real_engine.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Values under this key are read and deleted with k32 in the dock-sound test, so they belong to
// the 32-bit registry view; without the flag a 64-bit test process would look somewhere else.
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";
constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kEnumKey[] = L"SYSTEM\\CurrentControlSet\\Services\\kbdhid\\Enum";
constexpr wchar_t kEffectClass[] = L"Software\\Classes\\CLSID\\{38361248-B055-4EA8-A373-940464FB318E}";
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kSourceKey[] = L"Software\\Microsoft\\Internet Explorer\\Desktop\\General";
constexpr REGSAM k32 = KEY_WOW64_32KEY;

// Cuts each UTF-16 unit down to one char, so the result is right for plain ASCII names and paths
// only.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Polls every 50 ms and asks pred once more after the limit, so a change during the last sleep
// still counts. The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0
// to 0x10 is 32 ms.
template <typename Pred>
bool WaitFor(Pred pred, DWORD ms = 60000) {
    for (const DWORD start = ::GetTickCount(); !pred(); ::Sleep(50))
        if (::GetTickCount() - start > ms) return pred();
    return true;
}

void WriteFileText(const std::wstring& path, const std::string& text) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // ASSERT_NE returns from this helper alone, which has to return void for it; the calling test
    // runs on with the failure recorded.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

// The listed values of HKEY_CURRENT_USER as they were, put back at the end.
class SavedUserValues {
public:
    // Takes the snapshot, so the object has to exist before the first change to one of the values.
    // The key and name pointers are kept, not the text, and must outlive it; literals and the
    // constants above do.
    explicit SavedUserValues(std::vector<std::pair<const wchar_t*, const wchar_t*>> values)
        : values_(std::move(values)) {
        for (const auto& [key, name] : values_) saved_.push_back(testsupport::RegGetString(HKEY_CURRENT_USER, key, name));
    }
    ~SavedUserValues() {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const auto& [key, name] = values_[i];
            // An empty optional means the value did not exist before, and it is then deleted
            // instead of written back. An ASSERT that ends the test early still gets here, since
            // it only returns from the function.
            if (saved_[i]) testsupport::RegSetString(HKEY_CURRENT_USER, key, name, *saved_[i]);
            else testsupport::RegDeleteValue(HKEY_CURRENT_USER, key, name);
        }
    }

private:
    std::vector<std::pair<const wchar_t*, const wchar_t*>> values_;
    std::vector<std::optional<std::wstring>> saved_;
};

TEST(SoundAndDesktopThroughTheServer, EveryCommandIsFoundByName) {
    testsupport::ScopedSimInstance machine(L"sound-transport");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const wchar_t* names[] = {
        L"CmdWallpaper::GetWallpaperFileName", L"CmdWallpaper::GetWallpaperType",
        L"CmdWallpaper::GetBackgroundColor",   L"CmdWallpaper::SetWallpaper",
        L"CmdWallpaper::SetWallpaperStyle",    L"CmdWallpaper::SetWallpaperBackground",
        L"CmdScreenSaver::GetList",            L"CmdScreenSaver::GetSecure",
        L"CmdScreenSaver::GetWaitTime",        L"CmdScreenSaver::SetScreenSaver",
        L"CmdScreenSaver::SetWaitTime",        L"CmdScreenSaver::SetSecure",
        L"CmdAurivox::GetAurivoxSupport",      L"CmdAurivox::GetAurivoxExtendSupport",
        L"CmdAurivox::GetAurivox3DDepth",      L"CmdAurivox::GetAmbience",
        L"CmdAurivox::GetAutoVolume",          L"CmdAurivox::GetAdvVolume",
        L"CmdAurivox::GetPreset",              L"CmdAurivox::Get3DDepthLevel",
        L"CmdAurivox::SetPreset",              L"CmdAurivox::SetAutoVolume",
        L"CmdAurivox::SetAdvVolume",           L"CmdAurivox::SetAmbience",
        L"CmdAurivox::SetSound3DDepth",        L"CmdAurivox::SetSoundAdvence",
        L"CmdAurivox::Set3DDepthLevel",        L"CmdDockSound::OnEnable",
        L"CmdDockSound::OnDisable",            L"CmdDockSound::GetStatus",
        L"CmdDockSound::OnBooting",            L"CmdDockSound::GetDockConnectedStatus",
        L"CmdDockSound::GetRegDockStatus",     L"Cmd3DOnOffControl::Cmd3DOnOff",
    };
    // Each name gets a run of its own holding just the get step, so a command is looked up without
    // being pushed, and a missing one is reported by name while the rest are still checked.
    for (const wchar_t* name : names)
        EXPECT_EQ(session.Run({std::wstring(L"get:") + name}), "get " + Narrow(name) + " 1\n");
}

TEST(SoundAndDesktopThroughTheServer, WallpaperSetAndGet) {
    testsupport::ScopedSimInstance machine(L"sound-transport");
    // Declared before the session, so it is destroyed after it and puts the values back last of
    // the two.
    SavedUserValues saved({{kDesktopKey, L"WallpaperStyle"},
                           {kDesktopKey, L"TileWallpaper"},
                           {kDesktopKey, L"Wallpaper"},
                           {kSourceKey, L"WallpaperSource"}});
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring picture = std::wstring(temp) + L"ovel-e2e-wallpaper.jpg";
    WriteFileText(picture, "jpeg bytes");
    // The path goes in with forward slashes, and GetWallpaperFileName below has to return that
    // same spelling, not one with backslashes.
    for (wchar_t& c : picture)
        if (c == L'\\') c = L'/';
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    // Style 3 goes in here as integer argument 0 and has to come back as r0 3 from
    // GetWallpaperType, a separate command in a run of its own.
    EXPECT_EQ(session.Run({L"get:CmdWallpaper::SetWallpaperStyle", L"int:0=3", L"str:1=", L"push"}),
              "get CmdWallpaper::SetWallpaperStyle 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdWallpaper::GetWallpaperType", L"str:0=", L"push", L"rint:0"}),
              "get CmdWallpaper::GetWallpaperType 1\npush 0\nr0 3\n");
    EXPECT_EQ(session.Run({L"get:CmdWallpaper::SetWallpaper", L"str:0=" + picture, L"str:1=", L"push"}),
              "get CmdWallpaper::SetWallpaper 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdWallpaper::GetWallpaperFileName", L"str:0=", L"push", L"rstr:0"}),
              "get CmdWallpaper::GetWallpaperFileName 1\npush 0\nr0 " + Narrow(picture) + "\n");
    const auto shown = testsupport::RegGetString(HKEY_CURRENT_USER, kDesktopKey, L"Wallpaper");
    ASSERT_TRUE(shown);
    EXPECT_NE(::GetFileAttributesW(shown->c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(*shown);
}

TEST(SoundAndDesktopThroughTheServer, ScreenSaverListAndSet) {
    testsupport::ScopedSimInstance machine(L"sound-transport");
    // The pair is spelled out because bare nested braces around two pointers could also be read as
    // an iterator range for the vector.
    SavedUserValues saved({std::pair{kDesktopKey, L"SCRNSAVE.EXE"}});
    // The folders are removed innermost first at the end; RemoveDirectoryW takes only empty ones,
    // so folders that hold anything else stay.
    const std::wstring folder = L"C:\\Program Files\\Korvane\\Shiftora\\Resource";
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\OvelE2E.scr";
    WriteFileText(file, "scr");
    // Another screen saver is made current first, so that the new file starts with 0 in the list
    // and the later 1 has to come from SetScreenSaver.
    testsupport::RegSetString(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE", L"C:\\none.scr");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    const std::string listed = session.Run({L"get:CmdScreenSaver::GetList", L"str:0=", L"push", L"rstr:0"});
    EXPECT_NE(listed.find(Narrow(file) + "/0/OvelE2E/0|"), std::string::npos) << listed;
    EXPECT_EQ(session.Run({L"get:CmdScreenSaver::SetScreenSaver", L"str:0=" + file, L"str:1=", L"push"}),
              "get CmdScreenSaver::SetScreenSaver 1\npush 0\n");
    const std::string current = session.Run({L"get:CmdScreenSaver::GetList", L"str:0=", L"push", L"rstr:0"});
    EXPECT_NE(current.find(Narrow(file) + "/1/OvelE2E/0|"), std::string::npos) << current;
    EXPECT_EQ(testsupport::RegGetString(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE"), file);

    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
    ::RemoveDirectoryW(L"C:\\Program Files\\Korvane\\Shiftora");
    ::RemoveDirectoryW(L"C:\\Program Files\\Korvane");
}

TEST(SoundAndDesktopThroughTheServer, DockSoundOnAndOffThroughTheSwitch) {
    testsupport::ScopedSimInstance machine(L"sound-transport");
    // Line order gives the index in the value names: the HID device is 0 and the USB device is 1,
    // so NoConnectSound.1 belongs to the one that the ini file lists.
    simnb::SetLines(L"Devices", L"HardwareIds", {L"HID\\VID_04F3&PID_0740&MI_00", L"USB\\VID_0BDA&PID_4014"});
    simnb::SetDword(L"Devices", L"NoConnectSound.1", 0xFF);
    const std::wstring ini = testsupport::SuiteDir() + L"DockingUSB.ini";
    WriteFileText(ini, "[OnOff]\r\n1=USB\\VID_0BDA&PID_4014\r\n");
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEnumKey);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEnumKey, L"Count", 1);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEnumKey, L"0", L"HID\\VID_04F3&PID_0740&MI_00\\7&1&0&0000");
    // With the value gone, GetStatus is expected to answer 0, and the 1 read after OnEnable must
    // have been written in this run.
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", k32);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdDockSound::GetStatus", L"push", L"rint:0"}),
              "get CmdDockSound::GetStatus 1\npush 0\nr0 0\n")
        << "the switch's check ran first";
    // OnEnable acts on its timer tick in the server, and ends with it.
    EXPECT_EQ(session.Run({L"get:CmdDockSound::OnEnable", L"push", L"idle:60000"}),
              "get CmdDockSound::OnEnable 1\npush 0\n");
    EXPECT_TRUE(WaitFor([] { return !simnb::GetDword(L"Devices", L"NoConnectSound.1"); }));
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", k32), 1u);

    EXPECT_EQ(session.Run({L"get:CmdDockSound::OnDisable", L"push"}), "get CmdDockSound::OnDisable 1\npush 0\n");
    // Waits for the device, since the reply to the push alone does not show that the switch has
    // finished.
    EXPECT_TRUE(WaitFor([] { return simnb::GetDword(L"Devices", L"NoConnectSound.1") == 0xFFu; }));
    EXPECT_EQ(session.Run({L"get:CmdDockSound::GetRegDockStatus", L"push", L"rint:0"}),
              "get CmdDockSound::GetRegDockStatus 1\npush 0\nr0 0\n");
    // Device 0 appears under the Enum key but not in the ini file, so OnDisable must not have
    // given it a value as it does device 1.
    EXPECT_FALSE(simnb::GetDword(L"Devices", L"NoConnectSound.0")) << "not a listed device";

    ::DeleteFileW(ini.c_str());
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEnumKey);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", k32);
}

TEST(SoundAndDesktopThroughTheServer, AmbienceRunsTheRunnerAndReadsItsAnswer) {
    testsupport::ScopedSimInstance machine(L"sound-transport");
    // Results left by an earlier run could be taken for the answer to this one, so the key is
    // emptied first.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
    // COM finds an in-process server through the InprocServer32 key of its class, so both values
    // have to be in place before the effect is first created.
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, std::wstring(kEffectClass) + L"\\InprocServer32", L"",
                              testsupport::SuiteDir() + L"..\\platform-bin\\AurivoxFx.dll");
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, std::wstring(kEffectClass) + L"\\InprocServer32",
                              L"ThreadingModel", L"Both");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdAurivox::SetAmbience", L"int:0=1", L"push"}),
              "get CmdAurivox::SetAmbience 1\npush 0\n");
    EXPECT_EQ(simnb::GetDword(L"AudioEffect", L"Ambience", 0), 1u);
    EXPECT_EQ(session.Run({L"get:CmdAurivox::GetAmbience", L"push", L"rint:0"}),
              "get CmdAurivox::GetAmbience 1\npush 0\nr0 1\n");
    EXPECT_EQ(session.Run({L"get:CmdAurivox::GetAurivoxSupport", L"push", L"rint:0"}),
              "get CmdAurivox::GetAurivoxSupport 1\npush 0\nr0 1\n");

    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEffectClass);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, k32);
}

}  // namespace
