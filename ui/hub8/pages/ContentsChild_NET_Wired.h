// Network category: the wired adapter between automatic addressing and a
// list of static IP profiles that the page adds, edits, deletes and
// applies. Applying runs on a worker behind the wait popup; the worker
// hands its end back to the window thread.
#pragma once

#include "pages/FeaturePage.h"

#include <kit8/lists.h>
#include <ovel/wired/wired_profile_list.h>
#include <ovelbase/Timer.h>

#include <string>
#include <vector>

class Controller_ContentsChild_NET_Wired;

class CViewContentsChild_NET_Wired : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kDhcp = 180, kStatic = 181, kAdd = 182, kEdit = 183, kDelete = 184, kConnect = 185,
                          kList = 186, kHelp = 275, kDefault = 276;
    static constexpr int kSection = 27, kSectionHeight = 406;
    static constexpr UINT kBarImage = 8272, kInUseImage = 8169;
    static constexpr COLORREF kFrameColour = 0xFFC0CCD2;
    // Posted by a worker when its pause is over; wParam the worker kind.
    static constexpr UINT kWorkerDone = WM_APP + 0x2A1;
    static constexpr UINT kListDoubleClick = 100004;  // to the controller
    enum WorkerKind : WPARAM { kDhcpWorker = 1, kStaticWorker = 2 };

    CViewContentsChild_NET_Wired(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_NET_Wired() override;
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override {}
    void OnActivate(bool shown) override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

    // Check states and the profile area's visibility by the shown mode.
    void RefreshWiredMode();
    void AddProfileRow(const WiredProfileEntry& entry, bool inUse, bool applied);
    void ClearProfileRows();
    // Lays the page out again at its current size.
    void Relayout();
    int OpenAddProfilePopup();
    int OpenEditProfilePopup();

    kit8::CEvoListCtrl* List() const noexcept { return m_pList.get(); }
    kit8::CEvoCheckButton* Choice(UINT id) const noexcept;
    kit8::CEvoTextButton* Button(UINT id) const noexcept;
    const kit8::ImagePtr* InUseSlot() const noexcept { return &m_pInUse; }
    Controller_ContentsChild_NET_Wired* WiredController() const;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    void PlaceModeButtons(int descriptionBottom, int pageWidth);
    int OpenProfilePopup(bool add);

    kit8::ImagePtr m_pBar;
    kit8::ImagePtr m_pInUse;  // the cells point here
    std::unique_ptr<kit8::CEvoCheckButton> m_pChoice[2];
    std::unique_ptr<kit8::CEvoTextButton> m_pButtons[4];
    std::unique_ptr<kit8::CEvoListCtrl> m_pList;
    int m_nPlacedBottom = 0;
    int m_nPlacedWidth = 0;
};

class Controller_ContentsChild_NET_Wired : public Controller_ContentsChild_Feature, public Timer {
public:
    static constexpr int kDhcpPauseMs = 1000, kStaticPauseMs = 3000, kTimerMs = 1000;

    explicit Controller_ContentsChild_NET_Wired(CViewContentsChild_NET_Wired* view);
    ~Controller_ContentsChild_NET_Wired() override;

    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer() override;

    void ReadWiredInformation();
    void FillProfileList();
    // The working profile from the fresh list's entry with the selected
    // row's key; false (after a warning) when that profile is gone.
    bool ReadSelectedProfile();
    void ReadCurrentIpInfo();
    void ApplyDhcp();
    void ShowStaticMode();
    void ConnectSelectedProfile();
    void AddProfileEntry();
    void EditProfileEntry();
    void DeleteProfileEntry();
    // A worker's pause is over: the timer, and after a connect the list.
    void OnWorkerDone(WPARAM kind);

    // The entries behind the list's rows, in row order.
    const std::vector<WiredProfileEntry>& Shown() const noexcept { return m_shown; }

private:
    static std::vector<WiredProfileEntry> ReadProfileList(bool* available = nullptr);
    void WriteWorkingProfile(const WiredProfileEntry& entry);
    int SelectedRow() const;
    bool StartWorker(WPARAM kind);

    CViewContentsChild_NET_Wired* m_pPage;
    std::vector<WiredProfileEntry> m_shown;
};
