#include "kit_host.h"

#include <kit8/kit.h>

#include <cstdio>
#include <cstdlib>

#include <testsupport/process.h>

#include "kit_resource.h"

namespace kit8test {

namespace {

UINT g_dispatching = 0;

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
const auto* const kGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusSession);

// Marks the timer messages Tick posts. Timers the controls set for real are
// dropped: a test decides each tick, and a loaded machine must not add one.
constexpr LPARAM kTestTick = 0x7E57;

}  // namespace

std::ostream& operator<<(std::ostream& out, const Note& n) {
    char text[96];
    std::snprintf(text, sizeof text, "{%u, %llu, %lld, during 0x%X}", n.message,
                  static_cast<unsigned long long>(n.wParam), static_cast<long long>(n.lParam), n.during);
    return out << text;
}

BEGIN_MESSAGE_MAP(TestPage, CDialog)
    OVELMFC_ROW(::ovelmfc::MessageMapEntry::kMessage, kit8::kSwitchChanged, kit8::kScrollDialogCancel,
                result_ = self_->OnNote(message_, wParam_, lParam_))
    OVELMFC_MSG(kit8::kScrollBarMoved, result_ = self_->OnNote(message_, wParam_, lParam_))
END_MESSAGE_MAP()

TestPage::TestPage() : CDialog(IDD_KIT8_PAGE) {}

LRESULT TestPage::OnNote(UINT message, WPARAM wParam, LPARAM lParam) {
    notes.push_back({message, wParam, lParam, g_dispatching});
    if (on_note) on_note(message, wParam, lParam);
    return 0;
}

void Pump() {
    MSG msg;
    // A steady stream of messages (another test's windows) must not hold the
    // test up for long.
    const DWORD start = ::GetTickCount();
    for (int idle = 0; idle < 3 && ::GetTickCount() - start < 2000; ++idle) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            idle = 0;
            if (msg.message == WM_TIMER) {
                if (msg.lParam != kTestTick) continue;
                msg.lParam = 0;
            }
            ::TranslateMessage(&msg);
            const UINT outer = g_dispatching;
            g_dispatching = msg.message;
            ::DispatchMessageW(&msg);
            g_dispatching = outer;
        }
        ::Sleep(5);
    }
}

void Mouse(HWND hwnd, UINT message, int x, int y, WPARAM keys) {
    ::PostMessageW(hwnd, message, keys, MAKELPARAM(x, y));
    Pump();
}

void Click(HWND hwnd, int x, int y) {
    Mouse(hwnd, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(hwnd, WM_LBUTTONUP, x, y);
}

void Tick(HWND hwnd, UINT_PTR id) {
    ::PostMessageW(hwnd, WM_TIMER, id, kTestTick);
    Pump();
}

const ArtProbe& Probe(unsigned id) {
    for (const ArtProbe& p : kArtProbes)
        if (p.id == id) return p;
    ADD_FAILURE() << "no probe for picture " << id;
    return kArtProbes[std::size(kArtProbes) - 1];
}

bool Near(COLORREF c, COLORREF want, int tolerance) {
    return c != CLR_INVALID && std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
}

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

bool NearAt(const testsupport::ClientPixels& pixels, POINT p, COLORREF want) {
    const COLORREF got = pixels.At(p.x, p.y);
    if (Near(got, want)) return true;
    std::printf("  at (%ld, %ld): %s, expected %s\n", p.x, p.y, Hex(got).c_str(), Hex(want).c_str());
    return false;
}

namespace {

// The pixels as captured, as <suite>\screenshots\kit8-<name>.png.
void SavePixels(const testsupport::ClientPixels& pixels, const std::wstring& name) {
    if (pixels.width <= 0 || pixels.height <= 0) return;
    Gdiplus::Bitmap image(pixels.width, pixels.height, PixelFormat24bppRGB);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const COLORREF c = pixels.At(x, y);
            image.SetPixel(x, y, Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    const std::wstring folder = testsupport::SuiteDir() + L"screenshots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    static const CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    image.Save((folder + L"\\kit8-" + name + L".png").c_str(), &kPngEncoder, nullptr);
}

}  // namespace

testsupport::ClientPixels Capture(HWND window, const std::wstring& screenshot) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    testsupport::ClientPixels pixels = testsupport::CaptureOwnClient(window);
    SavePixels(pixels, screenshot);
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
