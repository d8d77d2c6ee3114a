/*
 * Pins down the string and geometry value types: formatting, searching, slicing, tokenizing, code
 * page conversion and direct buffer access, then rectangle and point arithmetic. The tests are
 * independent of each other and create no window or application object. Inside a test the calls
 * often build on one another, since Format, Replace, Remove and Trim change the string in place.
 */
#include <ovelmfc/cstring.h>
#include <ovelmfc/types.h>

#include <gtest/gtest.h>

TEST(CString, FormatFollowsTheWindowsRuntime) {
    CString w;
    // In a wide format %s takes a wide argument and %S a narrow one; in the narrow format below
    // the two swap.
    w.Format(L"%s-%S-%d-%04X-%u", L"wide", "narrow", -5, 0x412u, 4294967295u);
    EXPECT_EQ(w, L"wide-narrow--5-0412-4294967295");
    CStringA a;
    a.Format("%s/%S/%c", "narrow", L"wide", 'x');
    EXPECT_EQ(a, "narrow/wide/x");
    w.AppendFormat(L"+%s", L"tail");
    EXPECT_EQ(w.Right(5), L"+tail");
    CString empty;
    empty.Format(L"%s", L"");
    EXPECT_TRUE(empty.IsEmpty());
    CString long_text;
    long_text.Format(L"%s", std::wstring(5000, L'x').c_str());
    EXPECT_EQ(long_text.GetLength(), 5000);
}

TEST(CString, FindAndReplace) {
    CString s(L"a<br>b<br>c");
    // The first tag covers 1 to 4, b is at 5, the second tag covers 6 to 9 and c is at 10. A
    // search from 2 therefore finds 6, and one from 7 finds nothing.
    EXPECT_EQ(s.Find(L"<br>"), 1);
    EXPECT_EQ(s.Find(L"<br>", 2), 6);
    EXPECT_EQ(s.Find(L"<br>", 7), -1);
    EXPECT_EQ(s.Find(L"x"), -1);
    EXPECT_EQ(s.Find(L'c'), 10);
    EXPECT_EQ(s.Find(L'a', 99), -1);
    EXPECT_EQ(s.ReverseFind(L'b'), 7);
    EXPECT_EQ(s.Replace(L"<br>", L"\r\n"), 2);
    EXPECT_EQ(s, L"a\r\nb\r\nc");
    // A replacement that contains the searched text is not searched again.
    CString t(L"aa");
    EXPECT_EQ(t.Replace(L"a", L"aa"), 2);
    EXPECT_EQ(t, L"aaaa");
    EXPECT_EQ(t.Replace(L"", L"x"), 0);
    EXPECT_EQ(t.Replace(L'a', L'b'), 4);
    EXPECT_EQ(t.Remove(L'b'), 4);
    EXPECT_TRUE(t.IsEmpty());
}

TEST(CString, MidLeftRightClampToTheText) {
    struct Case {
        CString got;
        const wchar_t* want;
    };
    CString s(L"abcdef");
    // A count is cut to what is left, and a start past the end gives an empty string. A negative
    // start becomes 0 but keeps its count, so Mid(-3, 2) is ab.
    Case cases[] = {
        {s.Mid(2), L"cdef"},      {s.Mid(2, 2), L"cd"},   {s.Mid(4, 10), L"ef"}, {s.Mid(6), L""},
        {s.Mid(10, 2), L""},      {s.Mid(-3, 2), L"ab"},  {s.Left(3), L"abc"},   {s.Left(0), L""},
        {s.Left(99), L"abcdef"}, {s.Right(2), L"ef"},    {s.Right(99), L"abcdef"}, {s.Right(-1), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CString, CompareTrimAndCase) {
    CString s(L"  Segoe UI \t");
    EXPECT_EQ(s.Trim(), L"Segoe UI");
    EXPECT_EQ(s.CompareNoCase(L"SEGOE ui"), 0);
    EXPECT_LT(s.CompareNoCase(L"Tahoma"), 0);
    EXPECT_NE(s.Compare(L"segoe ui"), 0);
    EXPECT_EQ(CString(L"AbC").MakeUpper(), L"ABC");
    EXPECT_EQ(CString(L"AbC").MakeLower(), L"abc");
    EXPECT_EQ(CString(L"--x--").Trim(L"-"), L"x");
    EXPECT_EQ(CString(L"----").Trim(L"-"), L"");
}

TEST(CString, TokenizeSkipsEmptyFields) {
    CString list(L"1/Home/10.0.0.2|2/Office||");
    std::vector<CString> tokens;
    int pos = 0;
    // Tokenize moves pos past each token and makes it negative when none is left, so the loop
    // tests pos and not the token. The third call meets only separators, which leaves two tokens.
    for (CString t = list.Tokenize(L"|", pos); pos >= 0; t = list.Tokenize(L"|", pos)) tokens.push_back(t);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], L"1/Home/10.0.0.2");
    EXPECT_EQ(tokens[1], L"2/Office");
}

TEST(CString, ConversionsNameTheirCodePage) {
    const char utf8[] = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";  // Korean, three syllables
    CStringW w(utf8, CP_UTF8);
    // Nine UTF-8 bytes become three UTF-16 units, three bytes for each syllable.
    EXPECT_EQ(w, L"\xD55C\xAD6D\xC5B4");
    EXPECT_EQ(CStringA(w, CP_UTF8), utf8);
    CStringA latin(L"caf\xE9", 1252);
    EXPECT_EQ(latin, "caf\xE9");
    EXPECT_EQ(CStringW(latin, 1252), L"caf\xE9");
    EXPECT_TRUE(CStringW(static_cast<const char*>(nullptr), CP_UTF8).IsEmpty());
}

TEST(CString, BufferForWin32Calls) {
    CString s;
    // GetBuffer lends writable room for 64 characters. ReleaseBuffer must follow before the string
    // is used again, as it sets the length from the terminating zero.
    DWORD n = ::GetEnvironmentVariableW(L"OVELMFC_NO_SUCH_VARIABLE", s.GetBuffer(64), 64);
    s.ReleaseBuffer();
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(s.IsEmpty());
    wchar_t* p = s.GetBuffer(16);
    wcscpy(p, L"written");
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"written");
    s.GetBuffer(16);
    // An explicit length replaces the search for a zero: the buffer still holds the earlier text,
    // and 3 cuts it to wri.
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, L"wri");
}

TEST(Geometry, RectHelpers) {
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    // The middle is (10 + 110) / 2 = 60 across and (20 + 70) / 2 = 45 down.
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 70)));  // right and bottom are outside
    r.DeflateRect(5, 5);
    EXPECT_EQ(r, CRect(15, 25, 105, 65));
    CRect n(5, 5, 1, 1);
    n.NormalizeRect();
    EXPECT_EQ(n, CRect(1, 1, 5, 5));
    // The low word holds -3 as 0xFFFD, which would read as 65533 without sign extension.
    EXPECT_EQ(CPoint(MAKELPARAM(static_cast<WORD>(-3), 7)), CPoint(-3, 7));  // mouse coordinates are signed
}
