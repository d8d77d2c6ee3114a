// The graphics back-end interface the display switching engine drives.
#pragma once

namespace ovelcmd::display {

enum DisplayKind : int { kKindLcd = 0, kKindCrt, kKindTv, kKindDvi, kKindHdmi, kKindWiDi, kKindDp, kKindCount };

enum VendorCode : int { kVendorAti = 1, kVendorNvidia = 2, kVendorIntel = 3, kVendorVia = 4 };

class CVGA {
public:
    CVGA() noexcept;
    virtual ~CVGA() = default;
    CVGA(const CVGA&) = delete;
    CVGA& operator=(const CVGA&) = delete;

    virtual int Initialize() { return 1; }
    virtual int GetVendor() { return 1; }
    virtual int ChangeDisplayCombination(int /*target*/) { return 1; }
    virtual int SetOptimalResolution(int /*flags*/) { return 1; }
    virtual int GetActiveDisplays() { return 1; }
    virtual int EnableExtendedDesktop(int /*on*/) { return 1; }
    virtual int GetRotation(int /*displayBit*/, int& /*degrees*/) { return 1; }
    virtual int SetRotation(int /*displayBit*/, int /*degrees*/, int /*which*/, int /*direction*/) { return 1; }
    virtual int GetConnectedDisplays() { return 1; }

    // Per display kind: 0 not connected, 1 connected, 2 connected and on the desktop.
    int m_nConnected[kKindCount] = {};
    // Per display kind, written by the VIA back end only (2 enabled).
    int m_nEnabled[kKindCount] = {};
    int m_bExternalPrimary = 0;
};

}  // namespace ovelcmd::display
