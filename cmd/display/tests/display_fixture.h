// Simulated machines for the display family's tests, and a fixture that
// gives each test a simulated notebook of its own and restores the
// machine-wide values the family reads.
#pragma once

#include <ovelcmd/display/display_changer.h>

#include <simnb/display.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace displaytest {

using ovelcmd::display::DisplaySettingsRecord;

inline constexpr UINT32 kTechInternal = static_cast<UINT32>(DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
inline constexpr UINT32 kTechHd15 = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HD15;
inline constexpr UINT32 kTechDvi = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DVI;
inline constexpr UINT32 kTechHdmi = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI;
inline constexpr UINT32 kTechDp = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_DISPLAYPORT_EXTERNAL;
inline constexpr UINT32 kTechSvideo = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_SVIDEO;

inline constexpr wchar_t kIntelId[] = L"PCI\\VEN_8086&DEV_0126&SUBSYS_00000000";
inline constexpr wchar_t kNvidiaId[] = L"PCI\\VEN_10DE&DEV_1140&SUBSYS_00000000";
inline constexpr wchar_t kAtiId[] = L"PCI\\VEN_1002&DEV_6760&SUBSYS_00000000";

// Intel's default target ids.
inline constexpr UINT32 kIntelLcd = 0x4070400, kIntelCrt = 0x1010100, kIntelDvi = 0x3231300,
                        kIntelHdmi = 0x3030b00, kIntelDp = 0x30e0300, kIntelTv = 0x2090200, kIntelWiDi = 0x3100b00;

std::vector<simnb::SimMode> StandardModes();

// A notebook with two display devices of one adapter and its panel on the
// first; outputs are added by the test.
simnb::SimDisplayTopology Notebook(const wchar_t* deviceId = kIntelId, const wchar_t* description = L"Graphics");
simnb::SimOutput Output(UINT32 id, UINT32 technology, bool connected, bool active = false, UINT32 source = 0,
                        UINT32 width = 1920, UINT32 height = 1080);
// The Intel panel, connected and active on device 0 at 1366 x 768.
simnb::SimOutput IntelPanel();

// Profiles kept in memory, by target; every save recorded.
class MemoryProfileStore : public ovelcmd::display::DisplayProfileStore {
public:
    struct Shared {
        std::map<int, DisplaySettingsRecord> profiles;
        std::vector<int> saved;
        bool failLookup = false;
    };
    explicit MemoryProfileStore(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    bool FindDisplayHistory(int target, int& found) override;
    bool GetDisplayHistory(int target, DisplaySettingsRecord& record, wchar_t (&name)[32]) override;
    bool SetDisplayProfile(int target, const DisplaySettingsRecord& record) override;

private:
    std::shared_ptr<Shared> shared_;
};

// NVAPI answers given by the test.
class ScriptedNvApi : public ovelcmd::display::NvApiBinding {
public:
    struct Script {
        bool initializes = true;
        bool hclone = true;
        int gpus = 1;
        unsigned outputs = 0;
        int hcloneNodes = 0;  // nodes of the driver's hybrid clone topology: 0, none is active
    };
    explicit ScriptedNvApi(Script script) : script_(script) {}
    bool Initialize() override { return script_.initializes; }
    void Unload() override {}
    bool QueryHCloneTopology() override { return script_.hclone; }
    int HCloneNodeCount() override { return script_.hclone ? script_.hcloneNodes : 0; }
    bool ConnectedOutputs(int& gpus, unsigned& outputs) override {
        gpus = script_.gpus;
        outputs = script_.outputs;
        return true;
    }

private:
    Script script_;
};

class DisplayTest : public ::testing::Test {
protected:
    DisplayTest();
    ~DisplayTest() override;

    // Monitor enumeration count ("0" .. entries as given).
    void SetMonitorEnum(DWORD count, const std::vector<std::wstring>& entries = {});
    void SetDocked(bool docked);
    void SetRegisteredProfile(const std::wstring& name);

    static std::vector<std::wstring> SetDisplayConfigCalls();
    static std::vector<std::wstring> ChangeSettingsCalls();
    static std::vector<std::wstring> Waits();
    static void ClearRecords();

    // A changer over the stored topology, with a memory profile store.
    std::unique_ptr<ovelcmd::display::CDisplayChanger> MakeChanger(
        const ovelcmd::display::MachineFacts& facts, std::optional<ScriptedNvApi::Script> nvapi = std::nullopt);

    std::shared_ptr<MemoryProfileStore::Shared> profiles_ = std::make_shared<MemoryProfileStore::Shared>();

private:
    struct SavedValue {
        std::wstring key, name;
        std::optional<std::vector<BYTE>> data;
        DWORD type = 0;
    };
    void Save(const std::wstring& key, const std::wstring& name);

    testsupport::ScopedSimInstance sim_{L"display"};
    HANDLE machineLock_ = nullptr;
    bool com_ = false;
    std::vector<SavedValue> saved_;
};

// Moves the machine's display profiles aside for its lifetime (the store
// under test starts with none) and puts them back afterwards.
class ProfileKeysAside {
public:
    ProfileKeysAside();
    ~ProfileKeysAside();
    ProfileKeysAside(const ProfileKeysAside&) = delete;
    ProfileKeysAside& operator=(const ProfileKeysAside&) = delete;
};

// Facts of a Windows 7 notebook.
ovelcmd::display::MachineFacts Win7Notebook(int pcModel = 0);

}  // namespace displaytest
