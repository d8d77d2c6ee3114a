// Network category: the mobile hotspot on one switch, with its name and key
// typed below it. Starting or stopping the hotspot is pushed from a worker
// behind the main window's wait popup, which the engine's end-of-operation
// event (through an XML command monitor) or a time limit closes.
#pragma once

#include "pages/FeaturePage.h"

#include <ovel/unique_handle.h>

#include <string>

class CViewContentsChild_NET_MobileAP : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kSwitch = 194, kShowKey = 197, kHelp = 277, kDefault = 278;
    static constexpr UINT kNameEdit = 8003, kKeyEdit = 8002, kSpareEdit = 8004;
    static constexpr int kSection = 28, kSectionHeight = 500;
    static constexpr int kTypedLimit = 32;

    CViewContentsChild_NET_MobileAP(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_NET_MobileAP() override;
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

    // The key's characters shown (box checked) or masked with "*".
    void ToggleKeyVisibility();
    // Moves the switch, the edits and the box below a description ending
    // at d and a hint ending at e; nothing while d is the one last placed.
    void PlaceHotspotControls(int d, int e);

    HWND NameEdit() const { return ::GetDlgItem(m_hWnd, kNameEdit); }
    HWND KeyEdit() const { return ::GetDlgItem(m_hWnd, kKeyEdit); }
    kit8::CEvoCheckButton* ShowKeyBox() const noexcept { return m_pShowKey.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSwitch(LPARAM on);
    // The switch from the hotspot state: on (edits locked) for 1 only.
    void ShowHotspotState();
    std::wstring EditText(HWND edit) const;

    std::unique_ptr<kit8::CEvoCheckButton> m_pShowKey;
    ovel::UniqueFont m_nameFont;
    ovel::UniqueFont m_keyFont;
    int m_nPlacedBottom = 0;
};

class Controller_ContentsChild_NET_MobileAP : public Controller_ContentsChild_Feature {
public:
    // How long the wait popup stays up when no end event comes.
    static constexpr int kWaitLimitMs = 20000;

    explicit Controller_ContentsChild_NET_MobileAP(CViewContentsChild_NET_MobileAP* view);
    ~Controller_ContentsChild_NET_MobileAP() override;

    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    void LoadHotspotState();
    void EnableHotspot();
    void DisableHotspot();

private:
    // The wait and the worker that pushes `command`; nothing without one.
    void StartSwitchWorker(const wchar_t* command);
};

// The name is 1 to 32 characters taking at most 32 bytes in the system's
// ANSI code page; the key 8 to 63 ANSI characters: the engine stores no
// other.
bool HotspotNameAccepted(const std::wstring& name, UINT codePage = CP_ACP);
bool HotspotKeyAccepted(const std::wstring& key, UINT codePage = CP_ACP);

// The monitor pair: the end-of-operation event closes the wait and detaches
// the pair; every other message is ignored.
void OnMobileApNotify(const char* xml);
// Whether the pair is attached (it is attached once at most).
bool HotspotMonitorAttached() noexcept;
