// The wallpaper and screen saver page's controller: reads the wallpaper,
// its display type and background colour, and the screen savers with the
// waiting time and password protection through commands into the page
// model, fills the view, keeps the preview of the screen saver in use
// running, and pushes the user's choices. Every command runs on the window
// thread.
#pragma once

#include <ovelbase/Controller.h>

#include <string>
#include <vector>

class View_WPDlg;

// One record of the screen-saver list text.
struct ScreenSaverEntry {
    std::wstring FilePath;
    int CurrentlyUse = 0;
    std::wstring FileName;
    int PID = 0;
};

// The none entry (named `noneName`) first, then the records of the list
// text ("/"-separated fields, each record ended by "|"). The none entry is
// in use when no record is.
std::vector<ScreenSaverEntry> ParseScreenSaverList(const std::wstring& text, const std::wstring& noneName);
// The file name of a path without its folder and its last extension.
std::wstring FileTitleFromPath(const std::wstring& path);

class Controller_WPDlg : public Controller {
public:
    explicit Controller_WPDlg(View_WPDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject*) override {}

    int PreviewProcessId() const noexcept { return m_nPreviewId; }

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);

    void Initialise();
    void Shown();
    void LoadWallpaper();
    void ShowWallpaper();
    void WallpaperChanged();
    void Browse();
    void SetDisplayType(int index);
    void ChooseColour();
    void LoadScreenSaver();
    void ShowScreenSaverList();
    void ChooseScreenSaver();
    void StopPreview(int processId);

    View_WPDlg* m_pPage;
    int m_nPreviewId = 0;
};
