#include <widgets/wnd_shadow.h>

#include <ovelmfc/ovelmfc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// Class-wide set-up once for the whole test program.
class ShadowEnvironment : public ::testing::Environment {
public:
    void SetUp() override { initialized = CWndShadow::Initialize(Instance()); }
    static bool initialized;
};
bool ShadowEnvironment::initialized = false;
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShadowEnvironment);

// A picture of MakeShadow for a parent, read by line from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> bits;
    std::uint32_t At(int x, int line) const { return bits[static_cast<size_t>(height - 1 - line) * width + x]; }
    unsigned Alpha(int x, int line) const { return At(x, line) >> 24; }
};

Picture Draw(const CWndShadow& shadow, HWND parent) {
    RECT rc;
    ::GetWindowRect(parent, &rc);
    Picture p;
    p.width = rc.right - rc.left + 2 * shadow.Size();
    p.height = rc.bottom - rc.top + 2 * shadow.Size();
    p.bits.assign(static_cast<size_t>(p.width) * p.height, 0u);
    shadow.MakeShadow(p.bits.data(), parent, rc);
    return p;
}

// A borderless popup of the given size, hidden; `region` (may be null) becomes
// its window region.
HWND MakePopup(int x, int y, int width, int height, HRGN region = nullptr) {
    static const wchar_t* const kClass = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = Instance();
        wc.lpszClassName = L"ShadowTestPopup";
        ::RegisterClassExW(&wc);
        return L"ShadowTestPopup";
    }();
    HWND h = ::CreateWindowExW(0, kClass, L"", WS_POPUP, x, y, width, height, nullptr, nullptr, Instance(), nullptr);
    if (h && region) ::SetWindowRgn(h, region, FALSE);
    return h;
}

void UsePopupParameters(CWndShadow& shadow) {
    shadow.SetSize(15);
    shadow.SetSharpness(14);
    shadow.SetDarkness(80);
    shadow.SetPosition(0, 0);
    shadow.SetColor(RGB(0, 0, 0));
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

RECT ShadowRect(const CWndShadow& shadow) {
    RECT rc = {};
    ::GetWindowRect(shadow.ShadowWindow(), &rc);
    return rc;
}

TEST(WndShadowPicture, DefaultsAtConstruction) {
    CWndShadow shadow;
    EXPECT_EQ(shadow.ShadowWindow(), static_cast<HWND>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(shadow.Darkness(), 39u);
    EXPECT_EQ(shadow.Sharpness(), 14u);
    EXPECT_EQ(shadow.Size(), 0);
    EXPECT_EQ(shadow.OffsetX(), 5);
    EXPECT_EQ(shadow.OffsetY(), 5);
    EXPECT_EQ(shadow.Color(), 0u);
    EXPECT_TRUE(ShadowEnvironment::initialized);
    EXPECT_FALSE(CWndShadow::Initialize(Instance())) << "set-up runs once per process";
}

// Popup parameters: kernel radius 15 with a solid centre of radius 1, no
// erosion; the fade at the left edge follows (1 - (L - 1) / 15) * 80.
TEST(WndShadowPicture, PopupParametersFadeOverTheBandAndLeaveTheParentClear) {
    HWND parent = MakePopup(0, 0, 368, 276);
    ASSERT_NE(parent, nullptr);
    CWndShadow shadow;
    UsePopupParameters(shadow);
    Picture p = Draw(shadow, parent);
    ASSERT_EQ(p.width, 398);
    ASSERT_EQ(p.height, 306);

    int under_parent = 0;
    unsigned strongest = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            bool inside = x >= 15 && x < 383 && y >= 15 && y < 291;
            if (inside && p.At(x, y) != 0) ++under_parent;
            if (!inside) strongest = std::max(strongest, p.Alpha(x, y));
        }
    EXPECT_EQ(under_parent, 0) << "the parent covers a fully transparent hole";
    EXPECT_EQ(strongest, 80u);

    struct Case {
        int x, y;
        unsigned alpha;
    };
    const Case cases[] = {
        {14, 150, 80},   // next to the edge: inside the solid centre
        {5, 150, 32},    // 10 pixels out
        {0, 150, 5},     // 15 pixels out: the kernel's rim
        {392, 150, 32},  // the right edge fades the same way
        {200, 0, 5},     // above the top edge
        {0, 0, 0},       // the corner lies beyond the kernel's reach
    };
    for (const Case& c : cases) EXPECT_EQ(p.Alpha(c.x, c.y), c.alpha) << c.x << "," << c.y;
    ::DestroyWindow(parent);
}

// Defaults: 14 erosion passes shrink the solid part, the offsets (5, 5) move
// the hole so that the shadow shows only right of and below the parent.
TEST(WndShadowPicture, DefaultsOffsetTheShadowBelowAndRight) {
    HWND parent = MakePopup(0, 0, 100, 80);
    ASSERT_NE(parent, nullptr);
    CWndShadow shadow;
    Picture p = Draw(shadow, parent);
    ASSERT_EQ(p.width, 100);
    ASSERT_EQ(p.height, 80);
    int covered = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 95; ++x) covered += p.At(x, y) != 0;
    EXPECT_EQ(covered, 0) << "pixels under the parent (shifted by the offsets) stay clear";
    unsigned strongest = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) strongest = std::max(strongest, p.Alpha(x, y));
    EXPECT_EQ(strongest, 13u) << "the nearest visible pixel is 10 from the eroded edge: (1 - 10 / 15) * 39";
    // The eroded span ends at 86; stamps there fade as (1 - L / 15) * 39.
    EXPECT_EQ(p.Alpha(97, 40), 7u);
    EXPECT_EQ(p.Alpha(96, 40), 10u);
    EXPECT_GT(p.Alpha(50, 77), 0u);
    ::DestroyWindow(parent);
}

TEST(WndShadowPicture, ColourIsPremultipliedByTheDarkness) {
    HWND parent = MakePopup(0, 0, 368, 276);
    ASSERT_NE(parent, nullptr);
    CWndShadow shadow;
    UsePopupParameters(shadow);
    shadow.SetColor(RGB(255, 0, 0));
    Picture p = Draw(shadow, parent);
    EXPECT_EQ(p.At(14, 150), 0x50500000u) << "alpha 80, red 255 * 80 / 255, no green or blue";
    shadow.SetColor(RGB(0, 0, 255));
    p = Draw(shadow, parent);
    EXPECT_EQ(p.At(14, 150), 0x50000050u);
    ::DestroyWindow(parent);
}

// A parent shaped by a region without its top-left 20 by 20 corner casts a
// shadow into that corner instead of leaving it clear.
TEST(WndShadowPicture, FollowsTheParentsRegion) {
    HRGN shape = ::CreateRectRgn(0, 0, 368, 276);
    HRGN notch = ::CreateRectRgn(0, 0, 20, 20);
    ::CombineRgn(shape, shape, notch, RGN_DIFF);
    ::DeleteObject(notch);
    HWND parent = MakePopup(0, 0, 368, 276, shape);
    ASSERT_NE(parent, nullptr);
    CWndShadow shadow;
    UsePopupParameters(shadow);
    Picture p = Draw(shadow, parent);
    EXPECT_EQ(p.Alpha(30, 20), 58u) << "5 pixels left of the notch's edge at x 35";
    EXPECT_EQ(p.At(40, 20), 0u) << "under the parent";
    EXPECT_EQ(p.At(20, 40), 0u) << "under the parent below the notch";

    HWND plain = MakePopup(0, 0, 368, 276);
    EXPECT_EQ(Draw(shadow, plain).At(30, 20), 0u) << "a rectangle covers the same pixel";
    ::DestroyWindow(plain);
    ::DestroyWindow(parent);
}

// A window of the layer that deletes itself when it ends, with its shadow as
// a member (as the popups have it).
class ShadowedWnd : public CWnd {
public:
    explicit ShadowedWnd(bool* deleted) : deleted_(deleted) {}
    ~ShadowedWnd() override { *deleted_ = true; }
    CWndShadow shadow;
    bool self_deleting = true;

protected:
    void PostNcDestroy() override {
        if (self_deleting) delete this;
    }

private:
    bool* deleted_;
};

class WndShadowWindow : public ::testing::Test {
protected:
    HWND CreateShadowed(ShadowedWnd* w, int x = 200, int y = 150) {
        EXPECT_TRUE(w->CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, x, y, 368, 276, nullptr, nullptr));
        w->shadow.Create(w->m_hWnd);
        UsePopupParameters(w->shadow);
        w->shadow.OnParentSize(w->m_hWnd, SIZE_RESTORED, MAKELPARAM(368, 276));
        Pump();
        return w->m_hWnd;
    }
};

TEST_F(WndShadowWindow, PlacedAroundTheParentAndFollowsItsMoves) {
    bool deleted = false;
    auto* w = new ShadowedWnd(&deleted);
    HWND h = CreateShadowed(w);
    ASSERT_TRUE(::IsWindow(w->shadow.ShadowWindow()));
    EXPECT_TRUE(::IsWindowVisible(w->shadow.ShadowWindow()));
    EXPECT_EQ(::GetWindow(w->shadow.ShadowWindow(), GW_OWNER), h);
    EXPECT_EQ(::GetWindowLongPtrW(w->shadow.ShadowWindow(), GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
              WS_EX_LAYERED | WS_EX_TRANSPARENT);
    RECT rc = ShadowRect(w->shadow);
    EXPECT_EQ(rc.left, 185);
    EXPECT_EQ(rc.top, 135);
    EXPECT_EQ(rc.right - rc.left, 398);
    EXPECT_EQ(rc.bottom - rc.top, 306);
    EXPECT_EQ(w->shadow.Status() & (CWndShadow::kEnabled | CWndShadow::kVisible | CWndShadow::kParentVisible),
              CWndShadow::kEnabled | CWndShadow::kVisible | CWndShadow::kParentVisible);

    ::SetWindowPos(h, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    rc = ShadowRect(w->shadow);
    EXPECT_EQ(rc.left, 285);
    EXPECT_EQ(rc.top, 235);
    EXPECT_EQ(rc.right - rc.left, 398) << "a move does not resize";

    // A smaller parent is rebuilt at once.
    ::SetWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    rc = ShadowRect(w->shadow);
    EXPECT_EQ(rc.right - rc.left, 330);
    EXPECT_EQ(rc.bottom - rc.top, 230);
    ::DestroyWindow(h);
    EXPECT_TRUE(deleted);
}

TEST_F(WndShadowWindow, HidesWithTheParentAndWhenMinimisedOrMaximised) {
    bool deleted = false;
    auto* w = new ShadowedWnd(&deleted);
    HWND h = CreateShadowed(w);
    HWND shadow = w->shadow.ShadowWindow();
    ASSERT_TRUE(::IsWindowVisible(shadow));

    ::ShowWindow(h, SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(shadow));
    EXPECT_EQ(w->shadow.Status() & (CWndShadow::kVisible | CWndShadow::kParentVisible), 0);
    ::ShowWindow(h, SW_SHOWNA);
    Pump();
    EXPECT_TRUE(::IsWindowVisible(shadow));

    struct Case {
        WPARAM type;
        bool visible;
    };
    const Case cases[] = {{SIZE_MINIMIZED, false}, {SIZE_RESTORED, true}, {SIZE_MAXIMIZED, false},
                          {SIZE_RESTORED, true}};
    for (const Case& c : cases) {
        ::SendMessageW(h, WM_SIZE, c.type, MAKELPARAM(368, 276));
        Pump();
        EXPECT_EQ(::IsWindowVisible(shadow) != FALSE, c.visible) << "size type " << c.type;
        EXPECT_EQ((w->shadow.Status() & CWndShadow::kVisible) != 0, c.visible) << "size type " << c.type;
    }
    // The real thing, through the window manager.
    ::ShowWindow(h, SW_MINIMIZE);
    Pump();
    EXPECT_FALSE(::IsWindowVisible(shadow));
    ::ShowWindow(h, SW_RESTORE);
    Pump();
    EXPECT_TRUE(::IsWindowVisible(shadow));
    ::DestroyWindow(h);
}

TEST_F(WndShadowWindow, DestroyingTheParentEndsTheShadowAndFreesTheWindowObject) {
    bool deleted = false;
    auto* w = new ShadowedWnd(&deleted);
    HWND h = CreateShadowed(w);
    HWND shadow = w->shadow.ShadowWindow();
    ASSERT_EQ(CWndShadow::FromParent(h), &w->shadow);
    ::DestroyWindow(h);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(::IsWindow(shadow));
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(CWndShadow::FromParent(h), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// Deleting the object first: its shadow member ends before the window's
// destruction runs through the subclass.
TEST_F(WndShadowWindow, DeletingTheWindowObjectWhileShadowedIsSafe) {
    bool deleted = false;
    auto* w = new ShadowedWnd(&deleted);
    w->self_deleting = false;
    HWND h = CreateShadowed(w);
    HWND shadow = w->shadow.ShadowWindow();
    delete w;
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_FALSE(::IsWindow(shadow)) << "the owned shadow window ends with its owner";
    EXPECT_EQ(CWndShadow::FromParent(h), nullptr);
}

// A dialog-like window that destroys itself from one of its own handlers
// with the shadow's subclass on top of the layer's procedure.
TEST_F(WndShadowWindow, DestroyFromInsideAHandlerPassesThroughTheSubclass) {
    bool deleted = false;
    auto* w = new ShadowedWnd(&deleted);
    HWND h = CreateShadowed(w);
    ::PostMessageW(h, WM_CLOSE, 0, 0);  // default processing destroys the window
    Pump();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(::IsWindow(h));
}

}  // namespace
