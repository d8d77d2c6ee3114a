// The settings window's popups in this process over a real settings
// window: the warning popup's frame, buttons, keys and dragging, the
// dimming layer, the wait popup and its animation, and what is left when
// the settings window goes while a popup runs.
#include "Popups.h"
#include "SettingsHub2Dlg.h"
#include "hub_module.h"
#include "resource.h"
#include "test_module.h"

#include <kit8/module_look.h>
#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Owner of modal popups that name no parent: the main window.
CWinApp g_app(nullptr);

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

bool Dark(COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; }
bool NotWhite(COLORREF c) { return c != RGB(255, 255, 255); }

// Steps run one per thread-timer tick inside a popup's modal loop; the
// last step must end the popup. A step returning false ends the run there.
class ModalScript {
public:
    using Step = std::function<bool()>;
    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 15, &ModalScript::Tick);
    }
    ~ModalScript() {
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    [[nodiscard]] size_t Done() const noexcept { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* self = current_;
        if (!self || self->next_ >= self->steps_.size() || self->busy_) return;
        self->busy_ = true;
        const size_t index = self->next_++;
        if (!self->steps_[index]()) self->next_ = self->steps_.size();
        self->busy_ = false;
    }
    static inline ModalScript* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    UINT_PTR timer_ = 0;
};

class Hub8Popups : public ::testing::Test {
protected:
    static constexpr RECT kMainRect = {40, 20, 40 + 768, 20 + 700};

    void SetUp() override {
        static GdiplusSession gdiplus;
        kit8::SetRightToLeftLayout(0);
        dialog_ = new SettingsHub2Dlg;
        SetTestSettingsDlg(dialog_);
        // No engine: no category, so Create reports failure but leaves the
        // window, which serves as the settings window here.
        dialog_->Create(IDD_SETTINGSHUB2, nullptr);
        ASSERT_TRUE(dialog_->GetSafeHwnd());
        main_ = dialog_->GetSafeHwnd();
        g_app.m_pMainWnd = dialog_;
        ::MoveWindow(main_, kMainRect.left, kMainRect.top, 768, 700, TRUE);
        ::ShowWindow(main_, SW_SHOW);
        Pump();
    }
    void TearDown() override {
        EndMainWindow();  // the object goes with its window
        g_app.m_pMainWnd = nullptr;
        kit8::SetRightToLeftLayout(0);
        Pump();
    }
    static CPopup_ConfirmDlg* OpenPopup() {
        SettingsHub2Dlg* dialog = CurrentSettingsDlg();
        return dialog ? dynamic_cast<CPopup_ConfirmDlg*>(dialog->m_pActivePopup) : nullptr;
    }
    static HWND Button(UINT id) {
        CPopup_ConfirmDlg* popup = OpenPopup();
        return popup ? ::GetDlgItem(popup->GetSafeHwnd(), static_cast<int>(id)) : nullptr;
    }

    SettingsHub2Dlg* dialog_ = nullptr;
    HWND main_ = nullptr;
};

// The frame as DrawFrame paints it, in both reading directions: white, the
// header line, the title's ink from (20, 14) or up to (w - 20, 14), the
// footer line at h - 50.
TEST_F(Hub8Popups, FrameLinesAndTitle) {
    for (int mirrored : {0, 1}) {
        kit8::SetRightToLeftLayout(mirrored);
        CPopup_ConfirmDlg popup;
        popup.m_strTitle = L"Warning title";
        popup.m_bShadowOnOpen = popup.m_bShadowOffOnClose = 0;
        ASSERT_TRUE(popup.Create(kConfirmTemplate, nullptr));
        RECT client;
        popup.GetClientRect(&client);
        const int w = client.right, h = client.bottom;
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        popup.DrawFrame(CDC::FromHandle(memory));
        SCOPED_TRACE(mirrored ? "mirrored" : "left to right");
        EXPECT_EQ(::GetPixel(memory, w / 2, 50), RGB(0xC8, 0xC8, 0xC8)) << "header line";
        for (int x : {0, w / 2, w - 2}) EXPECT_EQ(::GetPixel(memory, x, h - 50), RGB(0xDF, 0xDF, 0xDF)) << x;
        EXPECT_EQ(::GetPixel(memory, w / 2, h - 30), RGB(0xF7, 0xF7, 0xF7)) << "footer picture";
        EXPECT_EQ(::GetPixel(memory, w / 2, 100), RGB(255, 255, 255));
        auto ink = [&](int left, int right) {
            int n = 0;
            for (int y = 14; y < 36; ++y)
                for (int x = left; x < right; ++x) n += Dark(::GetPixel(memory, x, y)) ? 1 : 0;
            return n;
        };
        const int nearSide = mirrored ? ink(w - 60, w - 20) : ink(20, 60);
        const int farSide = mirrored ? ink(20, 60) : ink(w - 60, w - 20);
        EXPECT_GT(nearSide, 15) << "title ink beside its origin";
        EXPECT_EQ(farSide, 0);
        EXPECT_EQ(mirrored ? ink(w - 19, w) : ink(0, 20), 0) << "nothing before the origin";
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        popup.DestroyWindow();
    }
}

// ShowWarningPopup: centred over the settings window, dimmed behind, the
// buttons of its mode (any mode other than 1 is OK and Cancel; mode 1 has one
// OK button, in Cancel's place, which confirms), each button ending the popup
// with its result; the dimming layer goes with it.
TEST_F(Hub8Popups, WarningPopupModesAndButtons) {
    struct Case {
        int mode;
        UINT click;
        int result;
    };
    const Case cases[] = {{2, CPopup_ConfirmDlg::kOkButton, IDOK},
                          {2, CPopup_ConfirmDlg::kCancelButton, IDCANCEL},
                          {0, CPopup_ConfirmDlg::kOkButton, IDOK},
                          {3, CPopup_ConfirmDlg::kCancelButton, IDCANCEL},
                          {1, CPopup_ConfirmDlg::kCancelButton, IDOK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", button " << c.click);
        bool checked = false;
        ModalScript script({[&] {
                                CPopup_ConfirmDlg* popup = OpenPopup();
                                if (!popup) return false;
                                HWND hwnd = popup->GetSafeHwnd();
                                RECT r;
                                ::GetWindowRect(hwnd, &r);
                                EXPECT_EQ(r.right - r.left, 500);
                                EXPECT_EQ(r.bottom - r.top, 260);
                                EXPECT_EQ(r.left, (kMainRect.left + kMainRect.right) / 2 - 250);
                                EXPECT_EQ(r.top, (kMainRect.top + kMainRect.bottom) / 2 - 130);
                                EXPECT_TRUE(dialog_->m_pBgShadow && ::IsWindowVisible(dialog_->m_pBgShadow->GetSafeHwnd()));
                                EXPECT_EQ(popup->m_nButtonMode, c.mode == 1 ? 1 : 2);
                                EXPECT_EQ(Button(CPopup_ConfirmDlg::kOkButton) != nullptr, c.mode != 1);
                                RECT client;
                                ::GetClientRect(hwnd, &client);
                                const int rr = client.right, b = client.bottom;
                                const RECT cancel = testsupport::ChildRect(hwnd, Button(CPopup_ConfirmDlg::kCancelButton));
                                const RECT wantCancel = {rr - 132, b - 39, rr - 12, b - 12};
                                EXPECT_TRUE(::EqualRect(&cancel, &wantCancel));
                                if (c.mode != 1) {
                                    const RECT ok = testsupport::ChildRect(hwnd, Button(CPopup_ConfirmDlg::kOkButton));
                                    const RECT want = {rr - 257, b - 39, rr - 137, b - 9};
                                    EXPECT_TRUE(::EqualRect(&ok, &want));
                                }
                                // The screen: the title's ink at its origin,
                                // white below the header, the buttons' faces.
                                testsupport::ClientPixels shot = testsupport::CaptureOwnClient(hwnd);
                                EXPECT_GT(shot.Count(RECT{20, 14, 80, 34}, Dark), 15) << "title";
                                EXPECT_EQ(shot.At(10, 60), RGB(255, 255, 255));
                                EXPECT_GT(shot.Count(cancel, NotWhite), 100) << "cancel face";
                                // The footer line shows beside the message
                                // area, over the hidden scroll column (the
                                // area, sized by SM_CXFRAME - 1, reaches over
                                // it where the real frame is thicker).
                                EXPECT_EQ(shot.At(rr - 5, b - 50), RGB(0xDF, 0xDF, 0xDF)) << "footer line";
                                EXPECT_EQ(shot.At(rr - 5, b - 30), RGB(0xF7, 0xF7, 0xF7)) << "footer";
                                if (c.mode != 1) {
                                    const RECT ok = testsupport::ChildRect(hwnd, Button(CPopup_ConfirmDlg::kOkButton));
                                    auto blue = [](COLORREF px) { return GetBValue(px) > 0xA0 && GetRValue(px) < 0x60; };
                                    auto white = [](COLORREF px) { return px == RGB(255, 255, 255); };
                                    EXPECT_GT(shot.Count(ok, blue), 1500) << "OK face";
                                    EXPECT_GT(shot.Count(ok, white), 10) << "OK caption";
                                }
                                // The message area: the icon at x 40, the text
                                // from x 69.
                                HWND content = popup->m_pContent->GetSafeHwnd();
                                testsupport::ClientPixels message = testsupport::CaptureOwnClient(content);
                                EXPECT_GT(message.Count(RECT{40, 0, 59, message.height}, NotWhite), 20) << "icon";
                                EXPECT_GT(message.Count(RECT{69, 0, message.width, message.height}, Dark), 20) << "text";
                                EXPECT_EQ(message.Count(RECT{0, 0, 40, message.height}, NotWhite), 0);
                                testsupport::SavePixelsPng(shot, L"hub8-warning-popup-mode" + std::to_wstring(c.mode));
                                checked = true;
                                return testsupport::ClickAt(Button(c.click), 20, 10);
                            },
                            [] { return true; }});
        const int result = ShowWarningPopup(L"The setting cannot be changed now.", c.mode);
        EXPECT_TRUE(checked);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog_->m_pBgShadow, nullptr) << "dimming removed";
        EXPECT_EQ(dialog_->m_pActivePopup, nullptr);
    }
}

// Right to left, as the screen shows it: the buttons at the left, the
// title ending 20 pixels from the right, the footer line across.
TEST_F(Hub8Popups, MirroredWarningPopupOnTheScreen) {
    kit8::SetRightToLeftLayout(1);
    bool checked = false;
    ModalScript script({[&] {
                            CPopup_ConfirmDlg* popup = OpenPopup();
                            if (!popup) return false;
                            HWND hwnd = popup->GetSafeHwnd();
                            RECT window, client;
                            ::GetWindowRect(hwnd, &window);
                            ::GetClientRect(hwnd, &client);
                            // The frame is as thick on every side.
                            const int f = (window.right - window.left - client.right) / 2;
                            const int left = window.left + f, top = window.top + f;
                            const int w = client.right, h = client.bottom;
                            RECT ok, cancel;
                            ::GetWindowRect(Button(CPopup_ConfirmDlg::kOkButton), &ok);
                            ::GetWindowRect(Button(CPopup_ConfirmDlg::kCancelButton), &cancel);
                            EXPECT_EQ(ok.left - left, 137);
                            EXPECT_EQ(ok.right - left, 257);
                            EXPECT_EQ(cancel.left - left, 12);
                            EXPECT_EQ(cancel.right - left, 132);
                            EXPECT_EQ(cancel.bottom - top, h - 12);
                            // Mirrored, the scroll column is at the left.
                            testsupport::ClientPixels shot = testsupport::CaptureShownOwnWindowWhen(
                                hwnd, [&](const testsupport::ClientPixels& s) {
                                    return s.At(f + 4, f + h - 50) == RGB(0xDF, 0xDF, 0xDF);
                                });
                            testsupport::SavePixelsPng(shot, L"hub8-warning-popup-mirrored");
                            EXPECT_EQ(shot.At(f + 4, f + h - 50), RGB(0xDF, 0xDF, 0xDF)) << "footer line";
                            EXPECT_GT(shot.Count(RECT{f + w - 80, f + 14, f + w - 20, f + 34}, Dark), 15) << "title";
                            EXPECT_EQ(shot.Count(RECT{f + w - 19, f, f + w, f + 40}, Dark), 0) << "past the title's end";
                            EXPECT_EQ(shot.Count(RECT{f, f + 10, f + 200, f + 40}, Dark), 0) << "title on the left";
                            EXPECT_GT(shot.Count(RECT{f + 137, f + h - 39, f + 257, f + h - 9}, NotWhite), 1500)
                                << "OK face";
                            checked = true;
                            return testsupport::ClickAt(Button(CPopup_ConfirmDlg::kCancelButton), 20, 10);
                        },
                        [] { return true; }});
    const int result = ShowWarningPopup(L"The setting cannot be changed now.", 2);
    kit8::SetRightToLeftLayout(0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, IDCANCEL);
}

// Enter and Esc on the popup itself do nothing; once a click in the message
// area gives the content window the focus, Enter confirms and Esc cancels.
TEST_F(Hub8Popups, KeysEndThePopupOnlyFromTheMessageArea) {
    for (UINT key : {static_cast<UINT>(VK_RETURN), static_cast<UINT>(VK_ESCAPE)}) {
        SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Esc");
        bool stillOpen = false;
        ModalScript script({[&] { return OpenPopup() && testsupport::PressKey(OpenPopup()->GetSafeHwnd(), key); },
                            [&] { return OpenPopup() && testsupport::PressKey(Button(CPopup_ConfirmDlg::kOkButton), key); },
                            [&] {
                                stillOpen = OpenPopup() != nullptr;
                                if (!stillOpen) return false;
                                return testsupport::ClickAt(OpenPopup()->m_pContent->GetSafeHwnd(), 100, 30);
                            },
                            [&] { return testsupport::PressKey(::GetFocus(), key); },
                            [] { return true; }});
        const int result = ShowWarningPopup(L"Message", 2);
        EXPECT_TRUE(stillOpen) << "keys on the popup and its button are inert";
        EXPECT_EQ(result, key == VK_RETURN ? IDOK : IDCANCEL);
    }
}

// A press in the header (y <= 50) starts the system's window drag; below
// it nothing does. The frame borders neither size nor move the popup.
TEST_F(Hub8Popups, HeaderDragsAndBordersAreInert) {
    CPopup_ConfirmDlg popup;
    popup.m_bShadowOnOpen = popup.m_bShadowOffOnClose = 0;
    ASSERT_TRUE(popup.Create(kConfirmTemplate, nullptr));
    HWND hwnd = popup.GetSafeHwnd();
    Pump();
    for (auto [y, drags] : {std::pair{10, true}, std::pair{50, true}, std::pair{51, false}, std::pair{120, false}}) {
        ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, y));
        MSG msg;
        const bool posted = ::PeekMessageW(&msg, hwnd, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE) != 0;
        EXPECT_EQ(posted, drags) << "y " << y;
        if (posted) {
            EXPECT_EQ(msg.wParam, static_cast<WPARAM>(HTCAPTION));
        }
        ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(100, y));
    }
    RECT window;
    ::GetWindowRect(hwnd, &window);
    EXPECT_EQ(::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(window.left, window.top + 100)), HTNOWHERE);
    EXPECT_EQ(::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(window.right - 1, window.bottom - 1)), HTNOWHERE);
    POINT inside = {100, 100};
    ::ClientToScreen(hwnd, &inside);
    EXPECT_EQ(::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
    popup.DestroyWindow();
}

// A display change re-centres the popup once its 800 ms timer fires.
TEST_F(Hub8Popups, DisplayChangeRecentresOnTimer) {
    CPopup_ConfirmDlg popup;
    popup.m_bShadowOnOpen = popup.m_bShadowOffOnClose = 0;
    ASSERT_TRUE(popup.Create(kConfirmTemplate, nullptr));
    popup.MoveWindow(0, 0, 500, 260);
    EXPECT_EQ(popup.SendMessage(WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768)), 0);
    RECT r;
    popup.GetWindowRect(&r);
    EXPECT_EQ(r.left, 0) << "not before the timer";
    popup.SendMessage(WM_TIMER, CPopup_BaseDlg::kRecentreTimer, 0);
    popup.GetWindowRect(&r);
    EXPECT_EQ(r.left, (kMainRect.left + kMainRect.right) / 2 - 250);
    EXPECT_EQ(r.top, (kMainRect.top + kMainRect.bottom) / 2 - 130);
    EXPECT_FALSE(popup.KillTimer(CPopup_BaseDlg::kRecentreTimer)) << "the timer was killed";
    popup.DestroyWindow();
}

// The dimming layer covers the client area; asked again it stays one
// window; removing it twice is harmless.
TEST_F(Hub8Popups, DimmingLayerOverTheClientArea) {
    dialog_->ShowBackgroundShadow(true);
    CPopupBGShadowDlg* shadow = dialog_->m_pBgShadow;
    ASSERT_NE(shadow, nullptr);
    dialog_->ShowBackgroundShadow(true);
    EXPECT_EQ(dialog_->m_pBgShadow, shadow);
    RECT client, layer;
    ::GetClientRect(main_, &client);
    ::MapWindowPoints(main_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::GetWindowRect(shadow->GetSafeHwnd(), &layer);
    EXPECT_TRUE(::EqualRect(&client, &layer));
    EXPECT_TRUE(::GetWindowLongPtrW(shadow->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(::GetWindow(shadow->GetSafeHwnd(), GW_OWNER), main_);
    dialog_->ShowBackgroundShadow(false);
    EXPECT_EQ(dialog_->m_pBgShadow, nullptr);
    dialog_->ShowBackgroundShadow(false);
}

// The wait popup: inside the window below its caption, frames 0..9 and
// round again, one per timer tick; timer 1 closes it, and a period of 0
// starts no timer.
TEST_F(Hub8Popups, WaitPopupAnimatesAndCloses) {
    StartWaitPopup(0);
    CPopupWait2Dlg* wait = dialog_->m_pWaitPopup;
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(dialog_->m_bWaitPopupBusy, 1);
    EXPECT_FALSE(::KillTimer(main_, SettingsHub2Dlg::kWaitPopupTimer)) << "no close timer for 0";
    EXPECT_EQ(::GetWindow(wait->GetSafeHwnd(), GW_OWNER), main_);
    const int c = ::GetSystemMetrics(SM_CYCAPTION);
    RECT r;
    wait->GetWindowRect(&r);
    EXPECT_EQ(r.left, kMainRect.left + 8);
    EXPECT_EQ(r.top, kMainRect.top + c + 8);
    EXPECT_EQ(r.right - r.left, 768 - 16);
    EXPECT_EQ(r.bottom - r.top, 700 - c - 16);
    for (int i = 0; i < CPopupWait2Dlg::kFrameCount; ++i) EXPECT_TRUE(wait->m_pFrames[i].get()) << "frame " << i;
    std::vector<int> seen;
    for (int tick = 0; tick < 11; ++tick) {
        wait->SendMessage(WM_TIMER, CPopupWait2Dlg::kAnimationTimer, 0);
        seen.push_back(wait->m_nCurrentFrame);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));

    StartWaitPopup(5000);
    EXPECT_EQ(dialog_->m_pWaitPopup, wait) << "only the timer restarts";
    ::SendMessageW(main_, WM_TIMER, SettingsHub2Dlg::kWaitPopupTimer, 0);
    EXPECT_EQ(dialog_->m_pWaitPopup, nullptr);
    EXPECT_EQ(dialog_->m_bWaitPopupBusy, 0);
    EXPECT_FALSE(::KillTimer(main_, SettingsHub2Dlg::kWaitPopupTimer)) << "timer 1 killed when it fired";
    CloseWaitPopup();  // nothing up: nothing happens
}

// The settings window going while the warning popup runs ends the popup;
// then the services find no window and do nothing.
TEST_F(Hub8Popups, WindowGoneUnderAModalPopup) {
    StartWaitPopup(0);
    ModalScript script({[&] {
        if (!OpenPopup()) return false;
        EndMainWindow();
        return true;
    }});
    ShowWarningPopup(L"Message", 2);
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_EQ(CurrentSettingsDlg(), nullptr);
    EXPECT_FALSE(::IsWindow(main_));
    EXPECT_EQ(ShowWarningPopup(L"Message", 1), 0);
    StartWaitPopup(100);
    CloseWaitPopup();
    CPopupWait2Dlg orphan(nullptr);  // its destructor finds no window
}

// The message area: the warning icon at x 40 (w - 59 mirrored) two pixels
// above the text's top, the text centred in the content height; with no
// text only the icon.
TEST_F(Hub8Popups, MessageAreaIconAndText) {
    struct Case {
        const wchar_t* text;
        int mirrored;
    };
    for (const Case& c : {Case{L"", 0}, Case{L"Short message", 0}, Case{L"Short message", 1}}) {
        SCOPED_TRACE(testing::Message() << "text '" << (c.text[0] ? "short" : "") << "' mirrored " << c.mirrored);
        kit8::SetRightToLeftLayout(c.mirrored);
        CChildWnd_ConfirmDlg content;
        content.m_nContentHeight = CPopup_ConfirmDlg::kContentHeight;
        content.m_strMessage = c.text;
        const int w = 465, h = 120;
        HDC screen = ::GetDC(nullptr);
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        content.DrawBackground(CDC::FromHandle(memory), w, h);
        auto count = [&](int left, int top, int right, int bottom) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) n += NotWhite(::GetPixel(memory, x, y)) ? 1 : 0;
            return n;
        };
        const int iconX = c.mirrored ? w - 59 : 40;
        const int total = count(0, 0, w, h);
        const int icon = count(iconX, 0, iconX + 19, h);
        EXPECT_GT(icon, 20) << "icon";
        if (!c.text[0]) {
            EXPECT_EQ(total, icon) << "only the icon";
            EXPECT_EQ(count(iconX, 0, iconX + 19, 58), 0) << "icon from y 58 (half the height, less 2)";
        } else {
            EXPECT_GT(total - icon, 30) << "text ink";
            EXPECT_EQ(count(0, 0, w, 45), 0) << "text centred vertically";
        }
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
    }
}

}  // namespace
