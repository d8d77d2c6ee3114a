#include "osd_fixture.h"

#include <ovelmfc/app.h>

#include <cstring>

#include <cstdio>
#include <cstdlib>

namespace osdtest {

namespace {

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

// Premultiplied rounding and the desktop beneath leave opaque pixels within
// a step or two of the page.
bool Close(COLORREF shown, Gdiplus::ARGB page) {
    const int r = (page >> 16) & 0xFF, g = (page >> 8) & 0xFF, b = page & 0xFF;
    return std::abs(GetRValue(shown) - r) <= 2 && std::abs(GetGValue(shown) - g) <= 2 &&
           std::abs(GetBValue(shown) - b) <= 2;
}

}  // namespace

std::vector<std::string>& OsdViewTest_reports() {
    static std::vector<std::string> reports;
    return reports;
}

Page ReadPage(const wchar_t* file, int page) {
    Page result;
    Gdiplus::Bitmap bitmap(file);
    GUID dimension = Gdiplus::FrameDimensionPage;
    if (bitmap.GetLastStatus() != Gdiplus::Ok || bitmap.SelectActiveFrame(&dimension, page) != Gdiplus::Ok)
        return result;
    result.width = static_cast<int>(bitmap.GetWidth());
    result.height = static_cast<int>(bitmap.GetHeight());
    result.pixels.resize(static_cast<size_t>(result.width) * result.height);
    Gdiplus::Rect all(0, 0, result.width, result.height);
    Gdiplus::BitmapData data = {};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return {};
    for (int y = 0; y < result.height; ++y)
        std::memcpy(&result.pixels[static_cast<size_t>(y) * result.width],
                    static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                    static_cast<size_t>(result.width) * 4);
    bitmap.UnlockBits(&data);
    return result;
}

::testing::AssertionResult PageShowsAt(const testsupport::ClientPixels& shot, const Page& page, int x, int y,
                                       const RECT* clip) {
    if (page.width == 0) return ::testing::AssertionFailure() << "the page could not be read";
    int compared = 0;
    for (int py = 0; py < page.height; ++py)
        for (int px = 0; px < page.width; ++px) {
            const Gdiplus::ARGB argb = page.At(px, py);
            if ((argb >> 24) != 0xFF) continue;
            const int sx = x + px, sy = y + py;
            if (clip && (sx < clip->left || sx >= clip->right || sy < clip->top || sy >= clip->bottom)) continue;
            ++compared;
            const COLORREF shown = shot.At(sx, sy);
            if (!Close(shown, argb)) {
                char text[160];
                std::snprintf(text, sizeof text, "at (%d, %d) the screen shows %06lX, the page %06lX", sx, sy,
                              static_cast<unsigned long>(shown), static_cast<unsigned long>(argb & 0xFFFFFF));
                return ::testing::AssertionFailure() << text;
            }
        }
    if (compared == 0) return ::testing::AssertionFailure() << "no opaque pixel of the page falls in the area";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PageAbsentAt(const testsupport::ClientPixels& shot, const Page& page, int x, int y) {
    int matching = 0, opaque = 0;
    for (int py = 0; py < page.height; ++py)
        for (int px = 0; px < page.width; ++px) {
            const Gdiplus::ARGB argb = page.At(px, py);
            if ((argb >> 24) != 0xFF) continue;
            ++opaque;
            matching += Close(shot.At(x + px, y + py), argb) ? 1 : 0;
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
    if (view_ && view_->GetSafeHwnd()) view_->DestroyWindow();
    view_.reset();
    osdview::SetOsdReporter(nullptr);
}

void OsdViewTest::MakeView(osdview::OsdBuild build, View_DisplayManager::ControllerFactory make_controller) {
    view_ = std::make_unique<View_DisplayManager>(&model_, build, std::move(make_controller));
    ASSERT_TRUE(view_->Create(view_->TemplateId(), nullptr));
    view_->PrepareWindow();
}

void OsdViewTest::Show(int map_code, int level) {
    model_.SetValue("MAPCODE", map_code);
    model_.SetValue("LEVEL", level);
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
