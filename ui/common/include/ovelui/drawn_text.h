// A text and its string format as the GDI+ string drawing takes them.
#pragma once

#include <ovelui/stretch.h>

#include <string>

namespace ovelui {

// The language texts break their lines with CR LF ("<br>"); GDI+ breaks at
// the LF, and some builds draw the CR as a missing-glyph box. So each CR LF,
// and a CR alone, becomes one LF. length < 0: up to the terminating zero.
inline std::wstring DrawnText(const wchar_t* text, int length = -1) {
    std::wstring drawn;
    if (!text) return drawn;
    const std::wstring::size_type n =
        length < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<std::wstring::size_type>(length);
    drawn.reserve(n);
    for (std::wstring::size_type i = 0; i < n; ++i) {
        if (text[i] != L'\r') {
            drawn.push_back(text[i]);
        } else if (i + 1 >= n || text[i + 1] != L'\n') {
            drawn.push_back(L'\n');
        }
    }
    return drawn;
}

// Makes the format read right to left with its lines where that direction
// puts them: near alignment at the right edge of the layout box, far at the
// left. A GDI+ that ignores the direction flag gets the mirrored alignment
// as well, so the text lands at the same place either way. Call it after
// the alignment is set.
void SetRightToLeft(Gdiplus::StringFormat& format);

}  // namespace ovelui
