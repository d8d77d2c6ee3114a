// The OSD window of this test program on a model of the test's own, with
// the generated pictures beside the program, and pixel checks against the
// pictures' pages.
#pragma once

#include <osdview/View_DisplayManager.h>

#include <ovelbase/Model.h>
#include <testsupport/pictures.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace osdtest {

// A page of a picture file as straight ARGB pixels.
using Page = testsupport::PicturePage;
inline Page ReadPage(const wchar_t* file, int page) { return testsupport::ReadPicturePage(file, page); }

// Whether the opaque pixels of `page` show on the capture at (x, y), inside
// `clip` (capture coordinates) when given. Names the first pixel that
// differs.
::testing::AssertionResult PageShowsAt(const testsupport::ClientPixels& shot, const Page& page, int x, int y,
                                       const RECT* clip = nullptr);
// Whether no opaque pixel of `page` shows at (x, y): each differs from the
// page there (for pages drawn over a background of another colour).
::testing::AssertionResult PageAbsentAt(const testsupport::ClientPixels& shot, const Page& page, int x, int y);

// What a shot must show before it is taken.
using ShotReady = std::function<bool(const testsupport::ClientPixels&)>;

// The window as the screen shows it once ready(capture) holds (or the last
// capture after five seconds), this thread's messages pumped meanwhile.
testsupport::ClientPixels ShotWhen(HWND window, const ShotReady& ready);

// The model as the controller fills it: icon and UI-type tables, the
// machine's PC type, no starter edition.
void FillModel(Model& model);

// The user's UI and the system's language ids the viewers see (English
// unless set; each test starts with English).
void SetLanguages(LANGID ui, LANGID system);

// What the viewers reported during the running test.
std::vector<std::string>& OsdViewTest_reports();

// Each test file derives its own suite from it, so that each is a test run
// of its own and the files' suites run side by side.
class OsdViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the OSD window (hidden, layered) for this build.
    void MakeView(osdview::OsdBuild build = osdview::OsdBuild::kWindows7,
                  View_DisplayManager::ControllerFactory make_controller = {});
    // Writes the map code and level into the model and notifies.
    void Show(int map_code, int level = 0);
    HWND Window() const { return view_ ? view_->GetSafeHwnd() : nullptr; }
    RECT WindowRect() const;
    // The OSD as the screen shows it once ready(capture) holds. A redrawn OSD
    // reaches the screen a little later, and until then the screen shows the
    // picture before it: each shot says what its picture shows.
    testsupport::ClientPixels Shot(const std::wstring& screenshot_name, const ShotReady& ready);
    // A shot once the opaque pixels of `page` show at (x, y).
    testsupport::ClientPixels ShotShowing(const std::wstring& screenshot_name, const Page& page, int x = 0, int y = 0);

    Model model_;
    std::unique_ptr<View_DisplayManager> view_;
    static std::vector<std::string>& reports() { return OsdViewTest_reports(); }
};

}  // namespace osdtest
