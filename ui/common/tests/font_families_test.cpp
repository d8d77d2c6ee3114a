/*
 * Checks font family lookup by name with keeping switched on and then off. The fixture runs GDI+
 * around each test and takes the generic sans serif's own name as one sure to be found. The tests
 * compare pointers to tell a shared family from a new one, and names and font measures to show
 * that keeping does not change the result.
 */
#include <ovelui/font_families.h>

#include <gtest/gtest.h>

namespace {

constexpr wchar_t kMissing[] = L"No Such Family Anywhere";

class FontFamiliesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        ASSERT_TRUE(Gdiplus::FontFamily::GenericSansSerif());
        // Installed fonts differ between machines, so the name is read from GDI+ rather than
        // written here.
        ASSERT_EQ(Gdiplus::FontFamily::GenericSansSerif()->GetFamilyName(present_), Gdiplus::Ok);
    }
    void TearDown() override {
        // Keeping ends while GDI+ still runs, since its objects must not outlive the shutdown.
        ovelui::KeepFontFamilies(false);
        Gdiplus::GdiplusShutdown(token_);
    }

    ULONG_PTR token_ = 0;
    WCHAR present_[LF_FACESIZE] = {};  // a family this machine has
};

// The zeroed buffer makes a null family give an empty name.
std::wstring NameOf(const Gdiplus::FontFamily* family) {
    WCHAR name[LF_FACESIZE] = {};
    if (family) family->GetFamilyName(name);
    return name;
}

TEST_F(FontFamiliesTest, LookedUpOnceWhileKeptAndAnewOtherwise) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        ovelui::KeepFontFamilies(keep);
        const ovelui::FontFamilyRef first = ovelui::FindFontFamily(present_);
        const ovelui::FontFamilyRef second = ovelui::FindFontFamily(present_);
        ASSERT_TRUE(first && second);
        // Both references are still held here, so a new family cannot reuse the first one's
        // address and pass for it.
        EXPECT_EQ(first.get() == second.get(), keep);
        EXPECT_EQ(NameOf(first.get()), present_);
        EXPECT_EQ(NameOf(second.get()), present_);
    }
}

TEST_F(FontFamiliesTest, MissingNameHasNoFamilyButTheGenericWhereAsked) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        ovelui::KeepFontFamilies(keep);
        // With keeping on, the second look meets the remembered miss.
        for (int look = 0; look < 2; ++look) {  // a missing name kept as missing
            EXPECT_FALSE(ovelui::FindFontFamily(kMissing));
            EXPECT_EQ(ovelui::FontFamilyOrGeneric(kMissing).get(), Gdiplus::FontFamily::GenericSansSerif());
        }
        EXPECT_EQ(NameOf(ovelui::FontFamilyOrGeneric(present_).get()), present_);
    }
}

TEST_F(FontFamiliesTest, PixelFontAsTheFontByFamilyNameMakesIt) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        ovelui::KeepFontFamilies(keep);
        const Gdiplus::Font font = ovelui::PixelFont(present_, 13, Gdiplus::FontStyleBold);
        const Gdiplus::Font byName(present_, 13, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
        ASSERT_EQ(font.GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(font.GetSize(), byName.GetSize());
        EXPECT_EQ(font.GetUnit(), Gdiplus::UnitPixel);
        EXPECT_EQ(font.GetStyle(), byName.GetStyle());
        EXPECT_EQ(font.GetHeight(96.0f), byName.GetHeight(96.0f));
        Gdiplus::FontFamily family;
        font.GetFamily(&family);
        EXPECT_EQ(NameOf(&family), present_);

        const Gdiplus::Font missing = ovelui::PixelFont(kMissing, 13, Gdiplus::FontStyleRegular);
        const Gdiplus::Font missingByName(kMissing, 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        // No generic stands in here, unlike FontFamilyOrGeneric: the font carries a failed status.
        EXPECT_NE(missing.GetLastStatus(), Gdiplus::Ok);
        EXPECT_NE(missingByName.GetLastStatus(), Gdiplus::Ok);
    }
}

}  // namespace
