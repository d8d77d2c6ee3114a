// What the Windows display configuration says about the notebook's outputs:
// the target ids of each kind of output per graphics vendor, which outputs
// answer (connected) and which show the desktop (active).
#pragma once

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

#include <vector>

namespace ovelcmd::display {

class CDisplayChanger;

// Display-configuration topology ids (QDC_DATABASE_CURRENT).
inline constexpr int kTopologyUnknown = -1;

class DisplayTopology {
public:
    explicit DisplayTopology(CDisplayChanger& owner) noexcept;

    void ResolveDisplayConfigApi();
    void RefreshAtiTargetIds();
    [[nodiscard]] int QueryDisplayTopology();
    int DetectConnectedOutputs(int& code);
    int DetectConnectedOutputsDocked(int& code);
    int DetectActiveOutputs(int& code);
    int DetectActiveOutputsDocked(int& code);
    [[nodiscard]] int CompareActiveWithConnected();
    int GetActiveRefreshRates(int (&rates)[8]);
    [[nodiscard]] int ReadDisplayValue();
    [[nodiscard]] int IsWiDiRunning();
    int ReadDockState();

    // DisplayConfigGetDeviceInfo for the preferred mode of a target: 0, 31
    // (nothing answers on that id) or another error.
    LONG QueryPreferredMode(UINT32 targetId, Resolution* mode = nullptr,
                            DISPLAYCONFIG_VIDEO_SIGNAL_INFO* timing = nullptr);
    [[nodiscard]] bool HasApi() const noexcept { return api_ != nullptr; }

    CDisplayChanger* m_pOwner;
    LUID m_adapterId = {0, -1};
    UINT32 m_nidLCD = 0, m_nidCRT = 0, m_nidTV = 0, m_nidDVI = 0, m_nidHDMI = 0, m_nidWiDi = 0, m_nidDP = 0;
    UINT32 m_nidHDMI2 = 0, m_nidHDMI3 = 0, m_nidDockDP = 0, m_nidWiDi2 = 0;
    UINT32 m_nidReadLCD = 0, m_nidReadCRT = 0, m_nidReadTV = 0, m_nidReadDVI = 0, m_nidReadHDMI = 0,
           m_nidReadDP = 0, m_nidWiDi3 = 0;
    int m_nVendor = -1;
    int m_nAtiDevice = 0;
    int m_bSmallPanel = -1;
    int m_bClone = 0;
    int m_bMultiDisplay = 0;
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO m_timing[3] = {};
    int m_nActiveCount = 1;
    int m_nConnectedCount = 1;
    std::vector<Resolution> m_preferredModes;
    Resolution m_commonMode = {0, 0};
    UINT32 m_externalIds[3] = {};
    int m_nDviKind = 3;
    int m_bDviPath = 0;
    int m_bDpPath = 0;
    int m_bExtendBeforeClone = 0;
    int m_bProfileApply = 0;
    int m_bDockedPath = 0;
    int m_nDockState = 0;

private:
    struct Paths {
        std::vector<DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<DISPLAYCONFIG_MODE_INFO> modes;
        DISPLAYCONFIG_TOPOLOGY_ID topology = DISPLAYCONFIG_TOPOLOGY_INTERNAL;
    };
    bool Query(UINT32 flags, Paths& out);
    void ReadBackIds(const Paths& all, bool intel);

    const DisplayApi* api_ = nullptr;
};

// The combination code of a set of outputs found connected or active, and on
// a notebook the external target ids of that combination in their order.
struct OutputFlags {
    bool crt = false, digital = false, tv = false, widi = false, dp = false;
};
enum class OutputId { Crt, Digital, Tv, WiDi, Dp };
[[nodiscard]] int CombinationCodeOf(const OutputFlags& flags, bool desktop, std::vector<OutputId>* ids = nullptr);

}  // namespace ovelcmd::display

namespace ovelcmd::display {

struct DisplaySettingsRecord;

// Switching with an explicit display configuration (the panel and at most
// one external display), falling back to Windows' own topologies and then
// to the graphics back end.
int TrySetDisplayConfig(DisplayTopology& topology, DisplaySettingsRecord& record, int target, int applyNow);
// The panel with up to three external displays, cloned (clone flag) or extended.
int TryExtendDesktop(DisplayTopology& topology, int target, DisplaySettingsRecord& record, int applyNow);
// Brings every connected display to one common size; keeps it as the common mode.
int SetMinRes(DisplayTopology& topology);
int ApplyExtendWithRetry(DisplayTopology& topology, DisplaySettingsRecord& record, int target);
// The SDC_TOPOLOGY_* flag Windows switches a two-display code with; 0 for none.
[[nodiscard]] UINT32 TopologyFlagOf(int target) noexcept;

}  // namespace ovelcmd::display
