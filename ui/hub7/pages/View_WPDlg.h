// The wallpaper and screen saver page: the wallpaper's name, a small preview
// of the desktop in its display type and background colour, browse, type
// and colour; the screen savers with the one in use running in a preview
// window, full-screen test, its settings, the waiting time and the password
// on resume. The controller reads and writes the settings; the view runs
// the dialogs and the screen-saver programs.
#pragma once

#include "PageViewFrame.h"

#include <ovel/unique_handle.h>
#include <ovelmfc/gdiplus_headers.h>
#include <widgets/buttons.h>
#include <widgets/resources.h>

#include <array>
#include <memory>
#include <string>

class CArBtnEditBox;
class CEvoComboBox;
class CEvoTextButton;

class View_WPDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7140;
    static constexpr int kPageId = 8;
    static constexpr int kContentHeight = 753;
    static constexpr int kContentWidth = 486;
    enum Section { kWallpaperSection = 22, kScreenSaverSection = 23 };
    static constexpr int kWallpaperHeight = 386;
    static constexpr int kScreenSaverHeight = 333;

    static constexpr UINT kBrowseButton = 160001;
    static constexpr UINT kTypeCombo = 160002;
    static constexpr UINT kColourButton = 160005;
    static constexpr UINT kTestButton = 160006;
    static constexpr UINT kSettingsButton = 160007;
    static constexpr UINT kSaverCombo = 160010;
    static constexpr UINT kWaitBox = 160011;
    static constexpr UINT kWaitUp = 160012;
    static constexpr UINT kWaitDown = 160013;
    static constexpr UINT kWaitEdit = 160014;
    static constexpr UINT kPreviewWindow = 160015;
    static constexpr UINT kResumeCheck = 7000;
    static constexpr UINT kHelpButton = 190000;
    static constexpr UINT kResumeChanged = 100006;
    // The wallpaper preview's place in its section.
    static constexpr RECT kPreviewRect = {42, 115, 176, 193};

    explicit View_WPDlg(Model* pageModel);
    ~View_WPDlg() override;

    Controller* CreateController() override;
    void OnModelUpdate(Subject* subject) override;

    void LoadWallpaperImage(const std::wstring& path);
    std::wstring BrowseWallpaperFile();
    COLORREF PickBackgroundColor(COLORREF initial);
    void AddScreenSaverName(const std::wstring& name);
    std::wstring GetSelectedScreenSaverName() const;
    // The preview runs in the preview window; its process is kept until it
    // is stopped or the page goes. 0 when it did not start.
    int StartScreenSaverPreview(const std::wstring& path);
    // Ends the preview process this page started with that id, if it runs.
    void StopScreenSaverPreview(int processId);
    void RunScreenSaver(const std::wstring& path);
    void ConfigureScreenSaver(const std::wstring& path);
    void SetColourButtonColour(COLORREF colour);

    // The wallpaper preview as the page draws it into (l, t)-(r, b).
    void DrawWallpaperPreview(Gdiplus::Graphics& g, const RECT& area);
    bool HasWallpaperPicture() const noexcept { return m_pWallpaper != nullptr; }

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry) override {}
    void RenderBackground(int cx, int cy) override;
    void UpdateLayout() override;

    CEvoComboBox* TypeCombo() const noexcept { return m_pTypeCombo.get(); }
    CEvoComboBox* SaverCombo() const noexcept { return m_pSaverCombo.get(); }
    CEvoButton* ColourButton() const noexcept { return m_pColourButton.get(); }
    CEvoTextButton* Button(UINT id) const noexcept;
    CArBtnEditBox* WaitBox() const noexcept { return m_pWaitBox.get(); }
    CWnd& PreviewWindow() noexcept { return m_PreviewWindow; }
    CCheckButton& ResumeCheck() noexcept { return m_ResumeCheck; }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }
    int PreviewProcessId() const noexcept { return m_nPreviewId; }

    // The wait box's number of minutes, signed; 0 when it holds none.
    int WaitMinutes() const;
    void SetWaitMinutes(int minutes);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void LayoutPageControls(int cx, int cy) override;
    void AfterShown() override { m_bActive = true; }
    void AfterHidden() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnResumeClicked();
    DECLARE_MESSAGE_MAP()

private:
    int Key(const char* key) const;
    void StartProgram(const std::wstring& path, const std::wstring& switches, PROCESS_INFORMATION* started);
    void EndPreviewProcess();
    CEvoTextButton* MakeCaptionButton(std::unique_ptr<CEvoTextButton>& slot, UINT id, const RECT& rect,
                                      const wchar_t* caption, const std::array<UINT, 4>& bitmaps,
                                      const Gdiplus::RectF& captionBox);

    widgets::ImagePtr m_pWallpaperIcon, m_pSaverIcon, m_pMonitor, m_pFieldLeft, m_pFieldMiddle, m_pFieldRight;
    std::array<widgets::ImagePtr, 5> m_TypeIcons;  // by display type; the combo's cells point here
    std::unique_ptr<Gdiplus::Image> m_pWallpaper;
    std::unique_ptr<CEvoTextButton> m_pHelpButton, m_pBrowseButton, m_pTestButton, m_pSettingsButton;
    std::unique_ptr<CEvoComboBox> m_pTypeCombo, m_pSaverCombo;
    std::unique_ptr<CEvoButton> m_pColourButton;
    std::unique_ptr<CArBtnEditBox> m_pWaitBox;
    CWnd m_PreviewWindow;
    CCheckButton m_ResumeCheck;
    bool m_bActive = false;
    ovel::UniqueHandle m_hPreviewProcess;
    int m_nPreviewId = 0;
};

CViewContents_BaseDlg* MakeWallpaperPageView(Model* pageModel);
