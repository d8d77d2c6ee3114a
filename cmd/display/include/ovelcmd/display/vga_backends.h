// The vendor back ends of the display switching engine and the vendors'
// display-switch component they share.
#pragma once

#include <ovel/gfx/gfx_interfaces.h>
#include <ovelcmd/display/vga.h>

#include <ovel/unique_handle.h>

#include <windows.h>

namespace ovelcmd::display {

// Loads a vendor DLL from the system folder only (the engine runs as the
// local system account: no other folder is searched).
HMODULE LoadVendorLibrary(const wchar_t* file) noexcept;

// --- vendors' display-switch component
struct DisplaySwitchContext {
    gfx::IDisplaySwitch* object = nullptr;
    wchar_t adapterKey[260] = {};
    const ULONG* ids = nullptr;  // LCD, CRT, TV, DVI, HDMI
    ULONG vendorIds[4][5] = {};
    const ULONG* views = nullptr;  // two view ids
    ULONG vendorViews[4][2] = {};
    int vendor = 0;  // 0 not detected, 1 ATI, 2 nVidia, 3 Intel, 4 VIA, -1 another adapter
    int comInits = 0;  // successful CoInitializeEx calls still to balance
};

void InitDisplaySwitchTables(DisplaySwitchContext& context) noexcept;
void DetectGpuVendor(DisplaySwitchContext& context) noexcept;
// Releases the object and balances the context's COM initialisations.
void ReleaseDisplaySwitch(DisplaySwitchContext& context) noexcept;
int ApplyDisplaySwitch(DisplaySwitchContext& context, int target) noexcept;
int QueryDisplaySwitch(DisplaySwitchContext& context, int& target) noexcept;
// The extended switch of the VIA back end (targets 0x103 to 0x219).
int ExtendDisplaySwitch(DisplaySwitchContext& context, int target) noexcept;
void ExtendToSecondDisplay() noexcept;

// --- ATI
class CATI : public CVGA {
public:
    CATI() noexcept = default;
    int Initialize() override;
    int GetVendor() override { return library_ ? kVendorAti : 0; }
    int ChangeDisplayCombination(int target) override;
    int SetOptimalResolution(int flags) override;
    int GetActiveDisplays() override;
    int EnableExtendedDesktop(int on) override;
    int GetRotation(int displayBit, int& degrees) override;
    int SetRotation(int displayBit, int degrees, int which, int direction) override;
    int GetConnectedDisplays() override;

protected:
    template <typename Fn>
    Fn Entry(const char* name) const noexcept {
        return library_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library_.get(), name)))
                        : nullptr;
    }
    void FindMasks(int adapter, bool withHdmi);
    int FindMask(int adapter, int type, int mask);
    int SetConfig(int controller, int first, int second);
    int ReadConfigs(int adapter, int (&a)[8], int (&b)[8], int words);
    void PeelConnected(int mask, int (&c0)[8], int (&c1)[8]);

    ovel::UniqueModule library_;
    int m_nLcdMask = 0, m_nCrtMask = 0, m_nTvMask = 0, m_nDviMask = 0;
    int m_nKindMask[kKindCount] = {};
};

class CATIVista : public CATI {
public:
    CATIVista() noexcept = default;
    int Initialize() override;
    int GetVendor() override;
    int ChangeDisplayCombination(int target) override;
    int SetOptimalResolution(int flags) override;
    int GetActiveDisplays() override;
    int GetRotation(int displayBit, int& degrees) override { return CVGA::GetRotation(displayBit, degrees); }
    int SetRotation(int displayBit, int degrees, int which, int direction) override;
    int GetConnectedDisplays() override;
    // Part of the multi-display probe: the second value of the adapter's
    // capability answer, 0 when it cannot be asked.
    int QueryCapability();

private:
    void SearchAdapter();

    int m_nHdmiMask = 0;
    int m_nAdapter = 0;
};

// --- Intel
class CIntel : public CVGA {
public:
    explicit CIntel(int osVersion) noexcept : os_(osVersion) {}
    ~CIntel() override;
    int Initialize() override;
    int GetVendor() override { return kVendorIntel; }
    int ChangeDisplayCombination(int target) override;
    int SetOptimalResolution(int flags) override;
    int GetActiveDisplays() override;
    int GetRotation(int, int&) override { return 0; }
    int SetRotation(int displayBit, int degrees, int which, int direction) override;
    int GetConnectedDisplays() override;

private:
    bool Failed();
    void LearnDeviceIds();
    int SendActiveDevices(BYTE* records, ULONG size);
    int DualView(int enable, int first, int second);
    ULONG IdOf(int kind) const noexcept;

    int os_;
    CLSID m_clsid = {};
    gfx::IIntelGraphics* m_pGraphics = nullptr;
    ULONG m_nLcdId = 0, m_nCrtId = 0, m_nTvId = 0, m_nDviId = 0;
    int m_bInitFailed = 0;
};

// --- nVidia before Vista: the control-panel library's text commands
class CnVIDIA : public CVGA {
public:
    CnVIDIA() noexcept = default;
    int Initialize() override;
    int GetVendor() override { return library_ ? kVendorNvidia : 0; }
    int ChangeDisplayCombination(int target) override;
    int SetOptimalResolution(int flags) override;
    int GetActiveDisplays() override;
    int EnableExtendedDesktop(int on) override;
    int GetRotation(int displayBit, int& degrees) override;
    int SetRotation(int displayBit, int degrees, int which, int direction) override;
    int GetConnectedDisplays() override;

private:
    template <typename Fn>
    Fn Entry(const char* name) const noexcept {
        return library_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library_.get(), name)))
                        : nullptr;
    }
    void Command(const wchar_t* text);
    bool TvConnected();

    ovel::UniqueModule library_;
    int m_nLastTarget = 0;
};

// --- nVidia from Vista on: NVAPI
class CnVIDIAVista : public CVGA {
public:
    explicit CnVIDIAVista(int osVersion) noexcept : os_(osVersion) {}
    int Initialize() override;
    int GetVendor() override { return kVendorNvidia; }
    int ChangeDisplayCombination(int target) override;
    int SetOptimalResolution(int flags) override;
    int GetActiveDisplays() override;
    int SetRotation(int displayBit, int degrees, int which, int direction) override;
    int GetConnectedDisplays() override;

private:
    void* Function(gfx::NvApiId id) noexcept;
    void InitNvapiGpus();
    int SetView(gfx::NvHandle display, gfx::NvViewTargetInfo& view, int mode);

    int os_;
    ovel::UniqueModule library_;
    gfx::NvHandle m_hDisplay[128] = {};
    int m_nDisplayCount = -1;
    gfx::NvDriverVersion m_version;
};

// --- VIA and S3
class CVIA : public CVGA {
public:
    explicit CVIA(int osVersion) noexcept;
    ~CVIA() override;
    int Initialize() override;
    int GetVendor() override { return library_ ? kVendorVia : 0; }
    int ChangeDisplayCombination(int target) override;
    int SetOptimalResolution(int flags) override;
    int GetActiveDisplays() override;
    int GetRotation(int displayBit, int& degrees) override;
    int SetRotation(int displayBit, int degrees, int which, int direction) override;
    int GetConnectedDisplays() override;

    [[nodiscard]] const DisplaySwitchContext& SwitchContext() const noexcept { return m_context; }

private:
    template <typename Fn>
    Fn Entry(const char* name) const noexcept {
        return library_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library_.get(), name)))
                        : nullptr;
    }
    bool Loaded() const noexcept;

    int os_;
    ovel::UniqueModule library_;
    DisplaySwitchContext m_context;
};

// Turns the primary (which 0) or the secondary display to a DMDO_*
// orientation with ChangeDisplaySettingsEx, swapping width and height when
// landscape turns to portrait or back; `repeat` resolves the device names
// again and tries the primary once more after a failure.
void RotateThroughWindows(DWORD orientation, int which, bool repeat) noexcept;
// The largest mode of a display device, from 640 x 480 up; false without the device.
bool LargestDeviceMode(int device, int& width, int& height) noexcept;

}  // namespace ovelcmd::display
