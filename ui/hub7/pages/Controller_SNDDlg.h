// The sound page's controller: reads the audio effect's state into the page
// model, tells the page which mode to show, and applies the user's preset,
// chart cell, 3D depth and option choices through the engine.
#pragma once

#include <ovelbase/Controller.h>

class View_SNDDlg;

class Controller_SNDDlg : public Controller {
public:
    // Preset codes are pushed as code + 100.
    static constexpr int kPushedPresetBase = 100;
    static constexpr int kCentreCell = 12;
    static constexpr UINT kFirstCell = 170020;
    static constexpr UINT kLastCell = 170044;

    explicit Controller_SNDDlg(View_SNDDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;

    // The chart cell shown for a preset code.
    static int CellOfPreset(int preset) noexcept;

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    void ReadState();
    void ReadOptions();
    void ShowState();
    void OnButton(UINT id);
    void ChoosePreset(int code);
    void ChooseAdvanced();
    void Choose3D();
    void Set3DDepth(LPARAM position);
    void SetOption(const wchar_t* command, const char* key, int state);
    void RestoreDefaults();

    View_SNDDlg* m_pPage;
};
