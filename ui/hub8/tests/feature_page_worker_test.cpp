// The docking sound page in this process, without a command module (every
// command missing): its worker hands the result to the window's thread and
// the result is dropped once the page's window is gone; a second dialog
// initialisation builds no second section.
#include "pages/ContentsChild_GEN_DockSound.h"

#include <kit8/kit.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/process.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void PumpFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    } while (::GetTickCount() - start < ms);
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// Threads on which the model was notified with the page's gate open.
class GateWatch : public Observer {
public:
    void Update(Subject* subject) override {
        int gate = 0;
        static_cast<Model*>(subject)->getValue("GEN_DOCKSOUND_UPDATE", gate);
        if (gate == 1) threads.push_back(::GetCurrentThreadId());
    }
    std::vector<DWORD> threads;
};

class Hub8DockSoundWorker : public ::testing::Test {
protected:
    void SetUp() override {
        static GdiplusSession gdiplus;
        Controller_ContentsChild_GEN_DockSound::SetWorkerDelay(100);
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8DockHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 600, 400}, nullptr, 0));
        page_ = std::make_unique<CViewContentsChild_GEN_DockSound>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        model_.Attach(&watch_);
    }
    void TearDown() override {
        model_.Detach(&watch_);
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        host_->DestroyWindow();
        Controller_ContentsChild_GEN_DockSound::SetWorkerDelay(
            Controller_ContentsChild_GEN_DockSound::kWorkerDelayMs);
    }
    void Request(int state) { page_->GetController()->OnMsg(page_->GetSafeHwnd(), 1124, 172, state); }

    Model model_;
    GateWatch watch_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<CViewContentsChild_GEN_DockSound> page_;
};

TEST_F(Hub8DockSoundWorker, ResultArrivesOnTheWindowThreadAfterTheDelay) {
    const std::vector<DWORD> threads = testsupport::ProcessThreads();
    Request(0);
    EXPECT_EQ(model_.GetValue("DockSoundTempStatus"), 0);
    EXPECT_TRUE(watch_.threads.empty()) << "nothing before the worker's pause";
    // The worker's end: its result handed over; then the result taken.
    EXPECT_TRUE(testsupport::WaitForThreadsEndedSince(threads));
    PumpFor(0);
    ASSERT_EQ(watch_.threads.size(), 1u);
    EXPECT_EQ(watch_.threads[0], ::GetCurrentThreadId());
    // No setter: the stored state stays.
    EXPECT_EQ(model_.GetValue("DockSoundStatus"), 1);
}

TEST_F(Hub8DockSoundWorker, ResultIsDroppedWhenThePageWindowIsGone) {
    const std::vector<DWORD> threads = testsupport::ProcessThreads();
    Request(0);
    page_->DestroyWindow();
    // The worker's end: whatever it handed over is queued by then.
    EXPECT_TRUE(testsupport::WaitForThreadsEndedSince(threads));
    PumpFor(0);
    EXPECT_TRUE(watch_.threads.empty());
}

TEST_F(Hub8DockSoundWorker, ASecondInitialisationBuildsNoSecondSection) {
    EXPECT_EQ(model_.GetValue("DOCKSOUND_INIT"), 1);
    ASSERT_EQ(page_->Sections().size(), 1u);
    ::SendMessageW(page_->GetSafeHwnd(), WM_INITDIALOG, 0, 0);
    EXPECT_EQ(page_->Sections().size(), 1u);
    int switches = 0;
    for (HWND child = ::GetWindow(page_->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        switches += ::GetDlgCtrlID(child) == 172 ? 1 : 0;
    EXPECT_EQ(switches, 1);
}

}  // namespace
