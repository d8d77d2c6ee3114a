/*
 * Runs controls inside a real dialog. KitTest shows the dialog before a test and destroys it
 * afterwards; in between, OnNote records notifications, Capture turns the painted dialog into
 * pixels, and Probe gives a picture's expected colour. GDI+ runs for the whole test program.
 */
#include "kit_host.h"

#include <widgets/kit.h>

#include <testsupport/process.h>

#include "kit_resource.h"

namespace kittest {

namespace {

class GdiplusSession : public ::testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};
// The initialiser runs before main, so gtest knows the session before the first test; gtest owns
// and deletes the object.
const auto* const kGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusSession);

}  // namespace

BEGIN_MESSAGE_MAP(KitHostDlg, CDialog)
    OVELMFC_ROW(::ovelmfc::MessageMapEntry::kMessage, widgets::kSlideSwitchChanged, widgets::kCheckBoxChanged,
                result_ = self_->OnNote(message_, wParam_, lParam_))
END_MESSAGE_MAP()

KitHostDlg::KitHostDlg() : CDialog(IDD_KIT_HOST) {}

LRESULT KitHostDlg::OnNote(UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before on_click runs, so the note survives a handler that destroys the sender.
    notes.push_back({message, wParam, lParam, testsupport::controls::DispatchingMessage()});
    if (message == widgets::kButtonClicked && on_click) on_click(wParam);
    return 0;
}

const ArtProbe& Probe(unsigned id) {
    for (const ArtProbe& p : kArtProbes)
        if (p.id == id) return p;
    ADD_FAILURE() << "no probe for picture " << id;
    // An unknown id fails the test, but the reference still has to refer to an entry.
    return kArtProbes[std::size(kArtProbes) - 1];
}

testsupport::ClientPixels Capture(CWnd& dialog, const std::wstring& screenshot) {
    // Paints at once, children included, so fields set directly by a test show up too.
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    testsupport::ClientPixels pixels = testsupport::CaptureOwnClient(dialog.m_hWnd);
    testsupport::SavePixelsPng(pixels, screenshot);
    return pixels;
}

void KitTest::SetUp() {
    // The pointer stays away from the dialog: no real mouse moves reach it.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ASSERT_TRUE(dlg_.Create(IDD_KIT_HOST));
    dlg_.SetWindowPos(&CWnd::wndTop, 0, 0, 520, 360, SWP_SHOWWINDOW);
    Pump();
}

void KitTest::TearDown() {
    // A test may have destroyed the dialog itself.
    if (dlg_.m_hWnd) dlg_.DestroyWindow();
    Pump();
}

POINT KitTest::InDialog(HWND control, int x, int y) const {
    POINT p = {x, y};
    ::MapWindowPoints(control, dlg_.m_hWnd, &p, 1);
    return p;
}

}  // namespace kittest
