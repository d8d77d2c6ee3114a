// The display switching engine: finds the graphics arrangement, learns which
// displays are connected and active, builds the toggle list and carries out
// display combinations, remembering the resolutions of the combination it
// leaves as a profile of the present monitors.
#pragma once

#include <ovel/gfx/gfx_interfaces.h>
#include <ovel/unique_handle.h>
#include <ovelcmd/display/vga.h>

#include <windows.h>

#include <memory>

namespace ovelcmd::display {

class DisplayTopology;

// Combination codes the engine names.
inline constexpr int kNoDevice = 0;
inline constexpr int kProfileEntry = 18;   // toggle entry: the display manager's registered profile
inline constexpr int kDockedThreeDisplays = 0x999;

// Engine-wide facts the engine reads; EngineMachineFacts takes them from the
// command engine.
struct MachineFacts {
    int osVersion = 8;  // OsVersionCode
    int pcType = 1;     // chassis kind: 1 notebook, 2 all-in-one, 3 desktop, 4 slate
    int pcModel = 0;    // PC model number
    bool starter = false;
};
MachineFacts EngineMachineFacts() noexcept;

// Four entries (0 the primary) of width, height, bits per pixel, refresh
// numerator, rotation in degrees, refresh denominator, x, y.
struct DisplaySettingsRecord {
    int entry[4][8] = {};
};

// The profile store the engine saves to and restores from.
class DisplayProfileStore {
public:
    virtual ~DisplayProfileStore() = default;
    // false when the lookup itself fails; `found` 1 when the target has a
    // profile for the present monitors, 0 when not.
    virtual bool FindDisplayHistory(int target, int& found) = 0;
    virtual bool GetDisplayHistory(int target, DisplaySettingsRecord& record, wchar_t (&name)[32]) = 0;
    virtual bool SetDisplayProfile(int target, const DisplaySettingsRecord& record) = 0;
    // The signal timings the last GetDisplayHistory read, moved out (the
    // store's blocks are cleared); false when there are none.
    virtual bool TakeSavedTimings(DISPLAYCONFIG_VIDEO_SIGNAL_INFO (&blocks)[3]) {
        (void)blocks;
        return false;
    }
    virtual void ClearSavedTimings() {}
};

// Windows still in audit or out-of-box setup (the ImageState of the setup
// state); re-read by the registry profile store.
extern int g_bAuditMode;
// The display model group of the maker's model table (0 until known); groups
// 4, 5 and 10 fix the size of the panel-only profile.
extern int g_nDisplayModelGroup;
// The BIOS model code the display side last took from the engine's BIOS
// interface (0 until taken).
extern int g_nDisplayModelCode;

// The NVIDIA interface the engine uses on Optimus machines.
class NvApiBinding {
public:
    virtual ~NvApiBinding() = default;
    virtual bool Initialize() = 0;
    virtual void Unload() = 0;
    // Hybrid clone topology query; true when it succeeds.
    virtual bool QueryHCloneTopology() = 0;
    // Connected outputs of the first physical GPU; false when the query fails
    // (`gpus` 0 when no GPU was returned).
    virtual bool ConnectedOutputs(int& gpus, unsigned& outputs) = 0;
    // Nodes of the driver's hybrid clone topology, 0 when the query fails.
    virtual int HCloneNodeCount() { return QueryHCloneTopology() ? 1 : 0; }
    // The driver's status for a hybrid clone topology.
    virtual int SetHCloneTopology(gfx::NvHCloneTopology& topology) {
        (void)topology;
        return gfx::kNvStatusError;
    }
};

// NVAPI itself, from the system folder.
class NvApiLibrary final : public NvApiBinding {
public:
    NvApiLibrary() = default;
    ~NvApiLibrary() override;
    NvApiLibrary(const NvApiLibrary&) = delete;
    NvApiLibrary& operator=(const NvApiLibrary&) = delete;
    bool Initialize() override;
    void Unload() override;
    bool QueryHCloneTopology() override;
    bool ConnectedOutputs(int& gpus, unsigned& outputs) override;
    int HCloneNodeCount() override;
    int SetHCloneTopology(gfx::NvHCloneTopology& topology) override;

private:
    void* Function(gfx::NvApiId id) noexcept;
    int Query(uint32_t& nodes);

    ovel::UniqueModule library_;
};

// The extended code of a connected code (the multi-display operations' target).
[[nodiscard]] int ExtendedCodeOf(int connected) noexcept;

class CDisplayChanger {
public:
    explicit CDisplayChanger(const MachineFacts& facts = EngineMachineFacts()) noexcept;
    virtual ~CDisplayChanger();
    CDisplayChanger(const CDisplayChanger&) = delete;
    CDisplayChanger& operator=(const CDisplayChanger&) = delete;

    // Stores the engine uses instead of the ones Init makes (null: none).
    void UseProfileStore(std::unique_ptr<DisplayProfileStore> store) noexcept;
    void UseNvApi(std::unique_ptr<NvApiBinding> nvapi) noexcept;

    int Init();
    int RefreshConnectedDisplays();
    int GetConnectedDisplayMode(int& displayMode);
    // The toggle road: 18 posts the display manager's toggle event instead of switching.
    void ChangeDisplayCombination(int& target, int fromUi);
    // Every other road: docked with three displays DisplaySwitch.exe takes the
    // target as its selector; otherwise the combination being left is saved
    // and `target` applied. 0 switches nothing.
    void SwitchCombination(int target, int fromUi);
    int ChangeMultiDisplayCombination(int index);
    int RefreshExternalGpu();
    // Back to the panel alone at the LCD-only profile's rate; always 1.
    int ResetDisplay();
    int SaveCurrentDisplaySettings();
    int ApplyCombination(int target);
    int CheckExternalGpuOutputs();
    int RunDisplaySwitch(int selector);
    // Starts the system folder's DisplaySwitch.exe with one switch; 1 when it started.
    int StartDisplaySwitch(const wchar_t* switchText);
    int ReadRegisteredProfileName();
    // 1 when the hybrid clone topology is active (never without NVAPI).
    int GetHCloneTopology();
    // Panel alone, then the hybrid clone of the panel and the target's
    // display on the NVIDIA processor; always 1.
    int StartHybridClone(int target);
    // Sets (release 0) or releases the hybrid clone topology; 1 when the
    // driver took it.
    int ChangeHCloneCombination(int target, int release);

    [[nodiscard]] const MachineFacts& Facts() const noexcept { return facts_; }
    [[nodiscard]] DisplayTopology* Topology() const noexcept { return m_pTopology.get(); }
    [[nodiscard]] NvApiBinding* NvApi() const noexcept { return nvapi_.get(); }
    // Vendor code of the last Init (1 until a back end is recognised).
    [[nodiscard]] int Vendor() const noexcept { return vendor_; }

    std::unique_ptr<CVGA> m_pVGA;
    std::unique_ptr<DisplayProfileStore> m_pProfile;
    int m_nConnectedDisplay = 0;
    int m_nActiveDisplay = 0;
    int m_bProfileModeOn = 0;
    int m_bLowResClone = 0;
    std::unique_ptr<DisplayTopology> m_pTopology;
    int m_nInternalConnected = 0;
    int m_nExternalConnected = 0;
    int m_nAllConnectedDisplayNum = 0;
    int m_bAtiMultiGpu = 0;
    int m_bIntelMultiDisplay = 0;
    int m_bMultiDisplay = 0;
    int m_bMultiExternal = 0;
    int m_nMultiDisplayMode = 0;
    int m_nGpuMode = -1;
    int m_bOptimus10 = 0;
    int m_nNvOutputMask = 0;
    int m_nToggle[14] = {};
    int m_nMaxIndex = 0;

private:
    MachineFacts facts_;
    std::unique_ptr<NvApiBinding> nvapi_;
    bool profileGiven_ = false;
    int vendor_ = kVendorAti;
};

// 1 when the ATI adapter's capability probe reports four or more.
int CreateAtiBackendIfNeeded();

// Rebuilds the toggle list from the connected code and the profile mode.
void BuildDisplayToggleTable(CDisplayChanger& changer);

// Display modes of the display-setting commands.
enum DisplayModeValue : int { LCD_ONLY = 0, PROJECT_ONLY = 1, MULTI_VIEW = 2, CLONE = 3 };

// The combination a display mode makes of a target; 0 when it makes none
// (the external display alone or extended with no external display).
[[nodiscard]] int DisplayModeTarget(int mode, int target) noexcept;
// The display to pair with the panel when only two of three can be shown.
int GetPriorityDispalySetting(CDisplayChanger& changer);
// Sets a display mode; 1 when a change was carried out or started.
// `initialised` is the instance's Init state, updated by the first call.
int SetDisplayMode(CDisplayChanger& changer, bool& initialised, int mode, int fromUi);

}  // namespace ovelcmd::display
