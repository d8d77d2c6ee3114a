// The registry store of display profiles: the setup of one display
// combination on one set of monitors, under
// HKLM\Software\Korvane\pdlcore\Profile\disp_pro_NNN (000 the panel alone).
#pragma once

#include <ovelcmd/display/display_changer.h>

#include <functional>
#include <string>
#include <vector>

struct IWbemLocator;
struct IWbemServices;

namespace ovelcmd::display {

inline constexpr wchar_t kProfileRoot[] = L"Software\\Korvane\\pdlcore\\Profile";
inline constexpr int kMaxProfileMonitors = 14;

// Reads the device ids of the present monitors, whole; false when the
// enumeration failed.
using MonitorIdReader = std::function<bool(std::vector<std::wstring>& ids)>;

// DISPLAY\ABC1234\5&1A2B3C&0&UID256 -> DISPLAY\ABC1234.
[[nodiscard]] std::wstring MonitorIdOf(const std::wstring& deviceId);

class CDisplayProfile : public DisplayProfileStore {
public:
    CDisplayProfile() noexcept;
    ~CDisplayProfile() override;
    CDisplayProfile(const CDisplayProfile&) = delete;
    CDisplayProfile& operator=(const CDisplayProfile&) = delete;

    // Connects to WMI for the monitor list; with a reader given, uses it
    // instead. 1 when ready (the LCD-only profile then exists), 0 or -1 not.
    int Init(CDisplayChanger& owner, MonitorIdReader reader = nullptr);
    int GetMonitorDeviceID();
    int DefineDefaultDisplay();
    int FindDisplayHistory(int target, int& found, wchar_t (&keyName)[64]);

    bool FindDisplayHistory(int target, int& found) override;
    bool GetDisplayHistory(int target, DisplaySettingsRecord& record, wchar_t (&name)[32]) override;
    bool SetDisplayProfile(int target, const DisplaySettingsRecord& record) override;
    bool TakeSavedTimings(DISPLAYCONFIG_VIDEO_SIGNAL_INFO (&blocks)[3]) override;
    void ClearSavedTimings() override;

    [[nodiscard]] int MonitorCount() const noexcept { return m_nMonitorCount; }
    [[nodiscard]] const std::wstring& MonitorId(int i) const noexcept { return m_szMonitorId[i]; }
    [[nodiscard]] const DISPLAYCONFIG_VIDEO_SIGNAL_INFO& Timing(int i) const noexcept { return m_timing[i]; }

private:
    IWbemLocator* m_pLocator = nullptr;
    IWbemServices* m_pServices = nullptr;
    int m_bInitialized = 0;
    CDisplayChanger* m_pOwner = nullptr;
    int m_nMonitorCount = 0;
    std::wstring m_szMonitorId[kMaxProfileMonitors];
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO m_timing[3] = {};
    MonitorIdReader reader_;
    bool comInitialized_ = false;
};

// Re-reads g_bAuditMode from the setup state; unchanged when unreadable.
void EvaluateAuditMode() noexcept;

}  // namespace ovelcmd::display
