/*
 * Supplies the set-up shared by the OSD window tests and the pixel checks they use. SetUp starts
 * GDI+, makes the application object, hooks the reporter and fills model_; MakeView then builds
 * the window on that model, Show writes a code and notifies, and the shot functions wait until the
 * screen matches. The report list is shared by the whole process, so SetUp empties it. A test
 * calls MakeView before it shows anything, and TearDown removes the window and the reporter.
 */
#include "osd_fixture.h"

#include <ovelmfc/app.h>

namespace osdtest {

namespace {

// Built on the first call, so the SetUp of each later test finds the same application object.
CWinApp& TestApp() {
    static CWinApp app(L"OsdViewTests");
    return app;
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

void RecordReport(const char* text) { OsdViewTest_reports().push_back(text); }

}  // namespace

std::vector<std::string>& OsdViewTest_reports() {
    static std::vector<std::string> reports;
    return reports;
}

::testing::AssertionResult PageShowsAt(const testsupport::ClientPixels& shot, const Page& page, int x, int y,
                                       const RECT* clip) {
    const std::string difference = testsupport::PageDifferenceAt(shot, page, x, y, clip);
    if (!difference.empty()) return ::testing::AssertionFailure() << difference;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PageAbsentAt(const testsupport::ClientPixels& shot, const Page& page, int x, int y) {
    // Passes while fewer than a quarter match: of 100 opaque pixels, 24 matches pass (96 < 100)
    // and 25 fail. A page without opaque pixels fails, since it would prove nothing.
    int matching = 0, opaque = 0;
    for (int py = 0; py < page.height; ++py)
        for (int px = 0; px < page.width; ++px) {
            const Gdiplus::ARGB argb = page.At(px, py);
            // Partly transparent pixels blend with what lies beneath, so the page alone does not
            // give their colour on screen.
            if ((argb >> 24) != 0xFF) continue;
            ++opaque;
            matching += testsupport::ShowsPixel(shot.At(x + px, y + py), argb) ? 1 : 0;
        }
    // A few pixels may share the page's colour by chance.
    if (opaque > 0 && matching * 4 < opaque) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << matching << " of " << opaque << " opaque pixels show";
}

testsupport::ClientPixels ShotWhen(HWND window, const ShotReady& ready) {
    testsupport::ClientPixels shot;
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        shot = testsupport::CaptureShownWindow(window);
        // An empty capture is not handed to ready(). After 30 seconds the last capture is returned
        // even if it is empty or does not match, so callers check it again. The unsigned
        // subtraction stays right when the tick count wraps.
        if ((shot.width > 0 && ready(shot)) || ::GetTickCount() - start > 30000) return shot;
        ::Sleep(20);
    }
}

void FillModel(Model& model) {
    static const int kIcons[][2] = {{2, 26},  {4, 5},   {5, 22},  {7, 1},   {8, 0},   {13, 0},  {16, 2},
                                    {18, 31}, {19, 30}, {20, 33}, {21, 32}, {22, 21}, {23, 20}, {24, 19},
                                    {25, 18}, {27, 38}, {36, 48}, {37, 47}, {38, 49}, {41, 4},  {50, 44},
                                    {51, 43}, {52, 50}, {54, 46}, {55, 45}, {62, 24}, {63, 23}, {65, 29},
                                    {66, 28}, {68, 17}, {69, 16}, {70, 37}, {71, 36}};
    for (const auto& icon : kIcons) model.SetValue("MAPCODE_ICON", icon[0], icon[1]);
    static const int kUiTypes[][2] = {{1, 1}, {3, 1}, {26, 2}, {29, 4}, {30, 4}, {32, 1}, {34, 1}, {48, 3}, {52, 3}, {53, 1}};
    for (const auto& type : kUiTypes) model.SetValue("MAPCODE_UITYPE", type[0], type[1]);
    model.SetValue("PCTYPE", 1);
    model.SetValue("IS_STARTER", 0);
    model.SetValue("MODELNAME", 0);
    model.SetValue("ERASE", 1);
}

void OsdViewTest::SetUp() {
    static GdiplusSession gdiplus;
    TestApp();
    OsdViewTest_reports().clear();
    osdview::SetOsdReporter(&RecordReport);
    SetLanguages(0x0409, 0x0409);
    FillModel(model_);
}

void OsdViewTest::TearDown() {
    // A test may have made no window or already destroyed it. The reporter is unhooked afterwards,
    // so reports made while the window closes still reach the list.
    if (view_ && view_->GetSafeHwnd()) view_->DestroyWindow();
    view_.reset();
    osdview::SetOsdReporter(nullptr);
}

void OsdViewTest::MakeView(osdview::OsdBuild build, View_DisplayManager::ControllerFactory make_controller) {
    view_ = std::make_unique<View_DisplayManager>(&model_, build, std::move(make_controller));
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(view_->Create(view_->TemplateId(), nullptr));
    view_->PrepareWindow();
}

void OsdViewTest::Show(int map_code, int level) {
    model_.SetValue("MAPCODE", map_code);
    model_.SetValue("LEVEL", level);
    // Comes last, so other keys a test needs must be written before Show is called.
    model_.Notify();
}

RECT OsdViewTest::WindowRect() const {
    RECT rect = {};
    ::GetWindowRect(Window(), &rect);
    return rect;
}

testsupport::ClientPixels OsdViewTest::Shot(const std::wstring& screenshot_name, const ShotReady& ready) {
    testsupport::ClientPixels shot = ShotWhen(Window(), ready);
    testsupport::SavePixelsPng(shot, screenshot_name);
    return shot;
}

testsupport::ClientPixels OsdViewTest::ShotShowing(const std::wstring& screenshot_name, const Page& page, int x,
                                                   int y) {
    return Shot(screenshot_name,
                [&](const testsupport::ClientPixels& p) { return static_cast<bool>(PageShowsAt(p, page, x, y)); });
}

}  // namespace osdtest
