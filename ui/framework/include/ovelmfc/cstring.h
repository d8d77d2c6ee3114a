// Wide and narrow strings for the window modules. CString is the wide form.
// Formatting follows the Windows runtime's rules: in a wide format "%s" takes
// a wide text and "%S" a narrow one; in a narrow format the other way round.
// Wide and narrow texts convert only with an explicit code page.
#pragma once

#include <ovel/text.h>

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <type_traits>

namespace ovelmfc::detail {

// Gives the window modules one string template for both character widths, built on
// std::basic_string, with int lengths and indexes and -1 for "not found". The overload pairs in
// detail let the template call the runtime routine of its own width without naming it. The text
// lives in a single member that methods edit in place or replace with a newly built string.
// GetBuffer opens that storage to outside writers, and ReleaseBuffer must follow before the length
// means anything again. Many methods read a null text as empty, but format strings and the
// character sets given to Trim and Tokenize must not be null.
inline int Length(const char* s) noexcept { return s ? static_cast<int>(std::strlen(s)) : 0; }
inline int Length(const wchar_t* s) noexcept { return s ? static_cast<int>(std::wcslen(s)) : 0; }
inline int CompareNoCase(const char* a, const char* b) noexcept { return ::_stricmp(a, b); }
inline int CompareNoCase(const wchar_t* a, const wchar_t* b) noexcept { return ::_wcsicmp(a, b); }
// The cast matters for bytes above 0x7F: where char is signed, 0xE9 is -23, outside the range
// toupper accepts, and the cast makes it 233.
inline char ToUpper(char c) noexcept { return static_cast<char>(::toupper(static_cast<unsigned char>(c))); }
inline char ToLower(char c) noexcept { return static_cast<char>(::tolower(static_cast<unsigned char>(c))); }
inline wchar_t ToUpper(wchar_t c) noexcept { return static_cast<wchar_t>(::towupper(c)); }
inline wchar_t ToLower(wchar_t c) noexcept { return static_cast<wchar_t>(::towlower(c)); }
inline bool IsSpace(char c) noexcept { return ::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool IsSpace(wchar_t c) noexcept { return ::iswspace(c) != 0; }
// The Windows runtime's own formatters (not the C99 ones the C++ library
// switches on), so that "%s" means a text of the format's own width.
inline int FormattedLength(const char* fmt, va_list args) noexcept { return ::_vscprintf(fmt, args); }
inline int FormattedLength(const wchar_t* fmt, va_list args) noexcept { return ::_vscwprintf(fmt, args); }
inline int FormatInto(char* buf, size_t n, const char* fmt, va_list args) noexcept { return ::_vsnprintf(buf, n, fmt, args); }
inline int FormatInto(wchar_t* buf, size_t n, const wchar_t* fmt, va_list args) noexcept {
    return ::_vsnwprintf(buf, n, fmt, args);
}

}  // namespace ovelmfc::detail

// A value type: each copy holds its own text. The implicit conversion to const Ch* does not apply
// to "..." arguments, so a CStringT passed to Format for "%s" needs GetString().
template <typename Ch>
class CStringT {
public:
    using XCHAR = Ch;
    using YCHAR = std::conditional_t<std::is_same_v<Ch, wchar_t>, char, wchar_t>;
    using PCXSTR = const Ch*;
    using PXSTR = Ch*;

    CStringT() = default;
    CStringT(const Ch* s) : s_(s ? s : empty()) {}
    // n is not checked against the text, so s must hold at least n characters; zeros among them
    // are kept. A null s gives an empty text whatever n is.
    CStringT(const Ch* s, int n) : s_(s ? s : empty(), s ? static_cast<size_t>(n) : 0) {}
    explicit CStringT(Ch c, int repeat = 1) : s_(static_cast<size_t>(repeat > 0 ? repeat : 0), c) {}
    CStringT(std::basic_string_view<Ch> s) : s_(s) {}
    CStringT(const std::basic_string<Ch>& s) : s_(s) {}
    CStringT(std::basic_string<Ch>&& s) : s_(std::move(s)) {}
    // Conversion from the other width, with the code page spelled out.
    CStringT(const YCHAR* s, UINT codePage) { AssignConverted(s, ovelmfc::detail::Length(s), codePage); }
    CStringT(const CStringT<YCHAR>& s, UINT codePage) { AssignConverted(s.GetString(), s.GetLength(), codePage); }

    // The pointer leads into s_ itself and goes stale when the text changes or the object ends.
    operator PCXSTR() const noexcept { return s_.c_str(); }
    PCXSTR GetString() const noexcept { return s_.c_str(); }
    const std::basic_string<Ch>& Std() const noexcept { return s_; }
    int GetLength() const noexcept { return static_cast<int>(s_.size()); }
    bool IsEmpty() const noexcept { return s_.empty(); }
    void Empty() noexcept { s_.clear(); }

    // at() throws std::out_of_range for a bad index. A negative one becomes a huge size_t and
    // fails the same way; GetLength() is already out of range.
    Ch GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
    Ch operator[](int i) const { return GetAt(i); }
    void SetAt(int i, Ch c) { s_.at(static_cast<size_t>(i)) = c; }

    CStringT& operator=(const Ch* s) { s_ = s ? s : empty(); return *this; }
    CStringT& operator=(Ch c) { s_.assign(1, c); return *this; }
    CStringT& operator+=(const CStringT& s) { s_ += s.s_; return *this; }
    CStringT& operator+=(const Ch* s) { if (s) s_ += s; return *this; }
    CStringT& operator+=(Ch c) { s_ += c; return *this; }
    void Append(const Ch* s, int n) { if (s && n > 0) s_.append(s, static_cast<size_t>(n)); }
    void AppendChar(Ch c) { s_ += c; }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, const Ch* b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const Ch* a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, Ch b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(Ch a, const CStringT& b) { CStringT r(a); r += b; return r; }

    friend bool operator==(const CStringT& a, const CStringT& b) noexcept { return a.s_ == b.s_; }
    friend bool operator==(const CStringT& a, const Ch* b) noexcept { return a.Compare(b) == 0; }
    friend bool operator==(const Ch* a, const CStringT& b) noexcept { return b.Compare(a) == 0; }
    friend bool operator!=(const CStringT& a, const CStringT& b) noexcept { return !(a == b); }
    friend bool operator!=(const CStringT& a, const Ch* b) noexcept { return !(a == b); }
    friend bool operator!=(const Ch* a, const CStringT& b) noexcept { return !(a == b); }
    friend bool operator<(const CStringT& a, const CStringT& b) noexcept { return a.s_ < b.s_; }

    int Compare(const Ch* s) const noexcept { return s_.compare(s ? s : empty()); }
    // Works on c_str(), so it stops at the first zero inside the text, while Compare takes in the
    // whole of s_.
    int CompareNoCase(const Ch* s) const noexcept { return ovelmfc::detail::CompareNoCase(s_.c_str(), s ? s : empty()); }

    void Format(const Ch* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        FormatV(fmt, args);
        va_end(args);
    }
    void AppendFormat(const Ch* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        // Formatting into a separate string keeps s_ intact until the append, so this string's own
        // text may be among the arguments.
        CStringT tail;
        tail.FormatV(fmt, args);
        va_end(args);
        s_ += tail.s_;
    }
    void FormatV(const Ch* fmt, va_list args) {
        va_list probe;
        // Measuring uses up its va_list, so it runs on a copy and args stays fresh for the second
        // pass.
        va_copy(probe, args);
        int n = ovelmfc::detail::FormattedLength(fmt, probe);
        va_end(probe);
        // Zero means the format yields no text, a negative count that formatting failed; both
        // leave the string empty.
        if (n <= 0) { s_.clear(); return; }
        // The extra character is room for the terminator, which resize cuts off again: "%d" with
        // 42 gives n = 2, a buffer of 3 and a final length of 2.
        std::basic_string<Ch> out(static_cast<size_t>(n) + 1, Ch(0));
        ovelmfc::detail::FormatInto(out.data(), out.size(), fmt, args);
        out.resize(static_cast<size_t>(n));
        s_ = std::move(out);
    }

    // Index of the first match at or after start, -1 when there is none.
    int Find(Ch c, int start = 0) const noexcept { return Pos(start < 0 ? npos() : s_.find(c, At(start))); }
    int Find(const Ch* sub, int start = 0) const noexcept {
        // A start equal to the length is allowed; only an empty sub is found there. Beyond it the
        // result must be -1, which At would hide by clamping.
        if (!sub || start < 0 || start > GetLength()) return -1;
        return Pos(s_.find(sub, At(start)));
    }
    int ReverseFind(Ch c) const noexcept { return Pos(s_.rfind(c)); }
    int FindOneOf(const Ch* set) const noexcept { return set ? Pos(s_.find_first_of(set)) : -1; }

    // Replaces every occurrence; returns how many were replaced.
    int Replace(const Ch* from, const Ch* to) {
        int from_len = ovelmfc::detail::Length(from);
        // An empty text matches everywhere, so the loop below would never end.
        if (from_len == 0) return 0;
        std::basic_string_view<Ch> repl(to ? to : empty());
        int count = 0;
        // The search resumes behind the inserted text, so a replacement that contains from is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa" with a count of 2.
        for (size_t at = s_.find(from, 0); at != std::basic_string<Ch>::npos; at = s_.find(from, at + repl.size())) {
            s_.replace(at, static_cast<size_t>(from_len), repl);
            ++count;
        }
        return count;
    }
    int Replace(Ch from, Ch to) {
        int count = 0;
        for (Ch& c : s_) if (c == from) { c = to; ++count; }
        return count;
    }
    int Remove(Ch c) {
        size_t before = s_.size();
        std::basic_string<Ch> kept;
        for (Ch x : s_) if (x != c) kept += x;
        s_ = std::move(kept);
        return static_cast<int>(before - s_.size());
    }
    int Insert(int index, const Ch* s) {
        // A negative index inserts at the front, one past the end appends.
        s_.insert(At(index < 0 ? 0 : index), s ? s : empty());
        return GetLength();
    }
    int Delete(int index, int count = 1) {
        // erase stops at the end of the text, so too large a count removes just what is there; a
        // bad index or count changes nothing.
        if (index >= 0 && count > 0 && index < GetLength()) s_.erase(At(index), static_cast<size_t>(count));
        return GetLength();
    }

    CStringT Mid(int first) const { return Mid(first, GetLength()); }
    CStringT Mid(int first, int count) const {
        if (first < 0) first = 0;
        if (count < 0) count = 0;
        if (first >= GetLength()) return CStringT();
        // substr also cuts count at the end: Mid(4, 10) of "abcdef" gives "ef".
        return CStringT(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
    }
    CStringT Left(int count) const { return Mid(0, count); }
    CStringT Right(int count) const {
        if (count <= 0) return CStringT();
        if (count >= GetLength()) return *this;
        return Mid(GetLength() - count);
    }

    CStringT& MakeUpper() { for (Ch& c : s_) c = ovelmfc::detail::ToUpper(c); return *this; }
    CStringT& MakeLower() { for (Ch& c : s_) c = ovelmfc::detail::ToLower(c); return *this; }
    CStringT& MakeReverse() { s_.assign(s_.rbegin(), s_.rend()); return *this; }
    CStringT& TrimLeft() {
        size_t i = 0;
        while (i < s_.size() && ovelmfc::detail::IsSpace(s_[i])) ++i;
        s_.erase(0, i);
        return *this;
    }
    CStringT& TrimRight() {
        size_t n = s_.size();
        while (n > 0 && ovelmfc::detail::IsSpace(s_[n - 1])) --n;
        s_.resize(n);
        return *this;
    }
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    // When every character is in set the search gives npos, which min turns into the length, so
    // the whole text goes.
    CStringT& TrimLeft(const Ch* set) { s_.erase(0, std::min(s_.size(), s_.find_first_not_of(set))); return *this; }
    CStringT& TrimRight(const Ch* set) {
        size_t last = s_.find_last_not_of(set);
        s_.resize(last == std::basic_string<Ch>::npos ? 0 : last + 1);
        return *this;
    }
    CStringT& Trim(const Ch* set) { return TrimRight(set).TrimLeft(set); }

    // Next token after `start`, skipping leading delimiters; start becomes -1
    // after the last token (and an empty text is returned).
    CStringT Tokenize(const Ch* delims, int& start) const {
        if (start < 0 || start >= GetLength()) { start = -1; return CStringT(); }
        // Runs of delimiters are skipped, so empty fields yield no token: "a,,b" gives "a", then
        // "b".
        size_t from = s_.find_first_not_of(delims, At(start));
        if (from == std::basic_string<Ch>::npos) { start = -1; return CStringT(); }
        size_t to = s_.find_first_of(delims, from);
        if (to == std::basic_string<Ch>::npos) to = s_.size();
        // Steps over the delimiter that ended the token. After the last token start can equal the
        // length, and the next call sets -1: "a,b" gives "a" with start 2, "b" with start 3, then
        // an empty text with -1.
        start = static_cast<int>(to < s_.size() ? to + 1 : to);
        return CStringT(s_.substr(from, to - from));
    }

    // A writable buffer of at least minLength characters plus the terminator,
    // for functions that fill one; ReleaseBuffer fixes the length afterwards.
    Ch* GetBuffer(int minLength) {
        // Only grows, keeping the old text and filling up with zeros. After GetBuffer(260) on
        // "abc", GetLength() is 260 until ReleaseBuffer.
        if (minLength > 0 && static_cast<size_t>(minLength) > s_.size()) s_.resize(static_cast<size_t>(minLength));
        return s_.data();
    }
    Ch* GetBuffer() { return GetBuffer(0); }
    Ch* GetBufferSetLength(int length) {
        s_.resize(static_cast<size_t>(length > 0 ? length : 0));
        return s_.data();
    }
    // newLength -1: the text ends at its first terminator.
    void ReleaseBuffer(int newLength = -1) {
        // The search ends even when the writer filled the whole buffer, because basic_string keeps
        // a zero behind its last character.
        if (newLength < 0) newLength = ovelmfc::detail::Length(s_.c_str());
        s_.resize(static_cast<size_t>(newLength));
    }

private:
    static const Ch* empty() noexcept {
        static const Ch nothing[1] = {0};
        return nothing;
    }
    static size_t npos() noexcept { return std::basic_string<Ch>::npos; }
    static int Pos(size_t p) noexcept { return p == std::basic_string<Ch>::npos ? -1 : static_cast<int>(p); }
    // A negative i wraps to a huge size_t and so lands at the end too; callers that want the front
    // or a failure must test for it first, as Insert and Find do.
    size_t At(int i) const noexcept { return static_cast<size_t>(i) > s_.size() ? s_.size() : static_cast<size_t>(i); }
    void AssignConverted(const YCHAR* s, int n, UINT codePage) {
        // Chosen at compile time, so the branch for the other width is never instantiated. A null
        // s comes with n = 0 from Length, which makes the view empty.
        if constexpr (std::is_same_v<Ch, wchar_t>)
            s_ = ovel::Widen(std::string_view(s ? s : "", static_cast<size_t>(n)), codePage);
        else
            s_ = ovel::Narrow(std::wstring_view(s ? s : L"", static_cast<size_t>(n)), codePage);
    }

    std::basic_string<Ch> s_;
};

using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;
using CString = CStringW;
