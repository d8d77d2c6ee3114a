/*
 * Backs the control tests with a live dialog page. GDI+ is started once for the whole test run,
 * while each test gets its own page in SetUp and loses it in TearDown. Controls notify the page by
 * message, which stores a note and then calls the optional on_note hook; Capture repaints a window
 * and reads its pixels back, and Probe supplies the table entry to compare them with.
 */
#include "kit_host.h"

#include <kit8/kit.h>

#include <testsupport/process.h>

#include "kit_resource.h"

namespace kit8test {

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
// Registered while statics are initialised, so GDI+ is up before the first test; the framework
// owns and deletes the object.
const auto* const kGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusSession);

}  // namespace

BEGIN_MESSAGE_MAP(TestPage, CDialog)
    OVELMFC_ROW(::ovelmfc::MessageMapEntry::kMessage, kit8::kSwitchChanged, kit8::kScrollDialogCancel,
                result_ = self_->OnNote(message_, wParam_, lParam_))
    OVELMFC_MSG(kit8::kScrollBarMoved, result_ = self_->OnNote(message_, wParam_, lParam_))
END_MESSAGE_MAP()

TestPage::TestPage() : CDialog(IDD_KIT8_PAGE) {}

LRESULT TestPage::OnNote(UINT message, WPARAM wParam, LPARAM lParam) {
    notes.push_back({message, wParam, lParam, testsupport::controls::DispatchingMessage()});
    if (on_note) on_note(message, wParam, lParam);
    return 0;
}

const ArtProbe& Probe(unsigned id) {
    for (const ArtProbe& p : kArtProbes)
        if (p.id == id) return p;
    ADD_FAILURE() << "no probe for picture " << id;
    // After the recorded failure the table's last entry is returned, so the caller still gets a
    // reference.
    return kArtProbes[std::size(kArtProbes) - 1];
}

testsupport::ClientPixels Capture(HWND window, const std::wstring& screenshot) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    testsupport::ClientPixels pixels = testsupport::CaptureOwnClient(window);
    testsupport::SavePixelsPng(pixels, L"kit8-" + screenshot);
    return pixels;
}

void KitTest::SetUp() {
    // The pointer stays away from the page: no real mouse moves reach it.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ASSERT_TRUE(page_.Create(IDD_KIT8_PAGE));
    page_.SetWindowPos(&CWnd::wndTop, 0, 0, 560, 480, SWP_SHOWWINDOW);
    Pump();
}

void KitTest::TearDown() {
    if (page_.m_hWnd) page_.DestroyWindow();
    Pump();
}

POINT KitTest::InPage(HWND control, int x, int y) const {
    POINT p = {x, y};
    ::MapWindowPoints(control, page_.m_hWnd, &p, 1);
    return p;
}

}  // namespace kit8test
