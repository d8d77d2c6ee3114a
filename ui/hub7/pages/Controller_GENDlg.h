// The general page's logic: reads each general feature through its Get
// command into the page model, decides the page's sections, keeps the
// controls in step with the model and pushes the user's changes.
#pragma once

#include <ovelbase/Controller.h>

#include <ovelmfc/ovelmfc.h>

class View_GENDlg;

class Controller_GENDlg : public Controller {
public:
    // Sections: {id, height}, in the order they are added.
    static constexpr int kUsbHeight = 141;
    static constexpr int kBleHeight = 141;
    static constexpr int kSilentHeight = 141;
    static constexpr int kSilentWithOptionsHeight = 241;
    static constexpr int kKeyboardHeight = 251;
    static constexpr int kUacHeight = 342;
    static constexpr int kFfsrHeight = 155;
    static constexpr int kAdministrator = 2;
    static constexpr int kNotSupported = 2;

    explicit Controller_GENDlg(View_GENDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject* subject) override;

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    // The feature's flag is 1 and its state key is not 2.
    bool Offered(const char* flag, const char* state) const;

    void Initialise();
    void ReadFeatures();
    void ReadSilentMode();
    void ReadKeyboardBacklight();
    void UpdateControls();
    void UpdateSwitch(const char* flag, const char* state, UINT id);
    void UpdateSilentControls();
    void UpdateKeyboardControls();
    void UpdateUacControls();

    void SetSwitchFeature(const char* state, int value, const wchar_t* on, const wchar_t* off);
    void SetSilentMode(int state);
    void SetSilentOption(int option);
    void SetKeyboardLevel(int level);
    void SetKeyboardIdle(int level);
    void SetUacLevel(int level);
    void SetFfsr(int state);
    void RestoreDefaults();
    void OpenHelp();

    View_GENDlg* m_pPage;
};
