// The hidden dialog of AutoTurn: it owns the timers, takes the lock
// messages and the rotation-lock key, keeps the software-lock holders and
// shows the lock picture; the rotation engine runs on it.
#pragma once

#include "rotation.h"
#include "rotation_rule.h"

#include <osdview/ImageViewer.h>
#include <ovelmfc/dialog.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

class CAutoTurnDlg : public CDialog {
public:
    static constexpr UINT_PTR TIMER_LOCK_CHECK = 100;
    static constexpr UINT_PTR TIMER_APPLY_ROTATION = 101;
    static constexpr UINT_PTR TIMER_HIDE_PICTURE = 102;

    CAutoTurnDlg(CWnd* parent, bool silent_start);
    ~CAutoTurnDlg() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Rotation locks.
    bool ReadRotationLock();
    void PurgeRotationLockers();
    void ScanLockListPrograms();

    // Rotation engine.
    bool CreateGraphicsObject();
    bool FindPanelUid(DWORD* uid);
    bool RotateDisplay(int angle);
    // Ends the sensor subscription and releases it, once.
    void EndSubscription();

    // For the sensor sinks: the axis values, guarded by RotationLock().
    std::mutex& RotationLock() { return rotation_lock_; }
    std::map<std::string, float>& Axes() { return axes_; }
    // Runs the rule on the stored values; the caller holds RotationLock().
    void EvaluateOrientation();

private:
    void CreateRotationLockList();
    void LoadRotationLockList();
    void SaveRotationLockList();
    void AddHolder(DWORD pid);
    void RemoveHolder(DWORD pid);
    void ShowHolders();
    void ToggleHardwareLock();
    void ShowRotationLockPicture(bool locked);
    void OnTimer(UINT_PTR id);
    void OnRawInput(HRAWINPUT input);
    // On the dialog's thread: the decided angle waits 700 ms in timer 101.
    void ArmApplyTimer(int angle);

    bool silent_start_;
    std::vector<DWORD> holders_;
    std::vector<std::wstring> program_names_;
    bool dirty_ = false;
    int busy_ = 0;
    bool names_scanned_ = false;

    std::mutex rotation_lock_;
    std::map<std::string, float> axes_;
    autoturn::RotationRule rule_;
    int last_decided_ = 0;
    int pending_angle_ = 0;
    bool apply_armed_ = false;

    CAcc3DSensorManagerEvents* subscription_ = nullptr;
    IGraphicsDeviceControl* graphics_ = nullptr;
    HotkeyImageViewer viewer_;
};
