// The module's popups on a settings window at (100, 100)-(1000, 700) of this
// test program. Window timers are delivered as WM_TIMER, never waited for.
#include "PopupWait2Dlg.h"
#include "hub_utils.h"
#include "test_module.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

constexpr RECT kMainRect = {100, 100, 1000, 700};

RECT WindowRect(HWND h) {
    RECT rc = {};
    ::GetWindowRect(h, &rc);
    return rc;
}

class HubWaitPopup : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override { CloseTestMainWindow(); }
    SettingsHubDlg* main_ = nullptr;
};

TEST_F(HubWaitPopup, CoversTheWindowBelowItsTitleBarAndTurnsOneFramePerTick) {
    main_->CreateWaitPopup();
    CPopupWait2Dlg* wait = main_->WaitPopup();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(main_->IsBusy());
    RECT rc = WindowRect(wait->m_hWnd);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 130);
    EXPECT_EQ(rc.right, 1000);
    EXPECT_EQ(rc.bottom, 700);
    EXPECT_TRUE(::GetWindowLongPtrW(wait->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(::IsWindowVisible(wait->m_hWnd));
    for (const auto& frame : wait->m_pFrames) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetWidth(), 124u);
        EXPECT_EQ(frame->GetHeight(), 124u);
    }
    ASSERT_TRUE(wait->m_pBackground);

    EXPECT_EQ(wait->m_nCurrentFrame, 0);
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
    for (int frame : expected) {
        ::SendMessageW(wait->m_hWnd, WM_TIMER, CPopupWait2Dlg::kAnimationTimer, 0);
        EXPECT_EQ(wait->m_nCurrentFrame, frame);
    }
    ::SendMessageW(wait->m_hWnd, WM_TIMER, 77, 0);
    EXPECT_EQ(wait->m_nCurrentFrame, 1) << "another timer does not turn the arc";
}

TEST_F(HubWaitPopup, TimedWaitEndsOnTheMainWindowsTimerOrItsCloseMessage) {
    StartWaitPopup(3000, false);
    ASSERT_NE(main_->WaitPopup(), nullptr);
    EXPECT_TRUE(main_->IsBusy());
    StartWaitPopup(3000, false);  // one is open: no second popup
    ::SendMessageW(main_->m_hWnd, WM_TIMER, SettingsHubDlg::kWaitTimer, 0);
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(main_->IsBusy());

    main_->CreateWaitPopup();
    HWND wait = main_->WaitPopup()->m_hWnd;
    ::SendMessageW(main_->m_hWnd, SettingsHubDlg::WM_CLOSE_WAIT_POPUP, 0, 0);
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(::IsWindow(wait));
    EXPECT_FALSE(main_->IsBusy());

    main_->CreateWaitPopup();
    CloseWaitPopup();
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(main_->IsBusy());
    StartWaitPopup(0, false);
    EXPECT_EQ(main_->WaitPopup(), nullptr) << "no period, no popup";
}

// The wait popup of this thread that is running modally, found from a timer.
HWND g_modal_wait = nullptr;
void CALLBACK DeliverAutoClose(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM out) -> BOOL {
            if (::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED) {
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    g_modal_wait = found;
    if (found) ::SendMessageW(found, WM_TIMER, CPopupWait2Dlg::kAutoCloseTimer, 0);
}

TEST_F(HubWaitPopup, ModalWaitEndsWithResult100OnItsAutoCloseTimer) {
    {
        CPopupWait2Dlg popup(nullptr);
        popup.m_bAutoClose = 1;
        popup.m_nAutoCloseTime = 5000;
        g_modal_wait = nullptr;
        ::SetTimer(nullptr, 0, 0, &DeliverAutoClose);
        EXPECT_EQ(popup.DoModal(), CPopupWait2Dlg::kAutoCloseResult);
        EXPECT_NE(g_modal_wait, nullptr);
    }
    // Through the main window: busy while it runs, clear after.
    g_modal_wait = nullptr;
    ::SetTimer(nullptr, 0, 0, &DeliverAutoClose);
    StartWaitPopup(5000, true);
    EXPECT_NE(g_modal_wait, nullptr);
    EXPECT_FALSE(main_->IsBusy());
}

}  // namespace
