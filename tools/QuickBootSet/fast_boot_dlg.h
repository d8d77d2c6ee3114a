// The fast boot dialog "_Korvane Fast Boot": one switch for the BIOS fast
// mode and the Windows boot animation together, a close button and the
// advanced button that hands over to the main program's fast boot page.
#pragma once

#include "evo_button.h"
#include "slide_button.h"

#include <ovel/tools/tirn_access.h>
#include <ovel/window_icons.h>

#include <ovelmfc/dialog.h>

#include <string>

namespace qbs {

inline constexpr wchar_t kDialogTitle[] = L"_Korvane Fast Boot";
inline constexpr wchar_t kSettingsHubTitle[] = L"_Korvane Settings Hub";
// From other processes: wParam 1 on, anything else off. Also sent to the
// settings window after each change made here.
inline constexpr UINT kFastBootChanged = 0x4D2;

inline constexpr UINT kSwitchId = 10000;
inline constexpr UINT kCloseId = 10001;
inline constexpr UINT kAdvancedId = 110019;

}  // namespace qbs

class CVynSilentModeDlg : public CDialog {
public:
    CVynSilentModeDlg();
    ~CVynSilentModeDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnOK() override {}
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_icons.big); }
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnSlideChanged(WPARAM id, LPARAM state);
    afx_msg LRESULT OnButtonClicked(WPARAM id, LPARAM);
    afx_msg LRESULT OnFastBootChanged(WPARAM on, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The BIOS fast mode: 1 read (state set), 0 not supported (state 2).
    int GetFastBiosMode(int& state);
    int SetFastBiosMode(bool on);
    void SetFastWinAni(bool on);
    // Reads the BIOS fast mode and "FastWinAni" into the members, writing
    // both values back, and recomputes the combined state.
    void RefreshStates();
    void ApplyFastBoot(bool on);
    void SetSwitchState(int on);
    void TellSettingsHub();
    void OpenAdvanced();
    void Paint(Gdiplus::Graphics& g, const RECT& client);

    int m_nFastBios = 2;
    int m_nWinAni = 0;
    int m_nCombined = 0;
    ovel::tools::TirnAccess m_tirn{ovel::tools::TirnLibraryRule::FastBootTools};
    std::wstring m_strFace = L"Segoe UI";
    CSlideButton m_switch;
    CEvoButton* m_pClose = nullptr;
    CEvoTextButton* m_pAdvanced = nullptr;
    BOOL m_bDragging = FALSE;
    POINT m_ptLast = {};
    ovel::WindowIcons m_icons;
};
