// What the icon probe library and the tests that load it into another
// process share: the request mapping and how an icon's picture is written.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace iconprobe {

// Named "OvelIconProbe-<process id>" after the process the probe runs in.
constexpr wchar_t kMappingFormat[] = L"OvelIconProbe-%lu";
constexpr int kPictureChars = 48;
enum Slot { kWindowBig, kWindowSmall, kClassBig, kClassSmall, kSlots };

struct Request {
    std::uint64_t window;                      // the window the tests ask about
    wchar_t pictures[kSlots][kPictureChars];  // the answers, "" for no icon
};

// "<width>x<height>:<hash of the colour and mask pixels>", empty when there
// is no icon or it cannot be read.
inline void WritePicture(HICON icon, wchar_t (&text)[kPictureChars]) {
    text[0] = L'\0';
    ICONINFO info = {};
    if (!icon || !::GetIconInfo(icon, &info)) return;
    BITMAP mask = {};
    ::GetObjectW(info.hbmMask, sizeof mask, &mask);
    const int width = mask.bmWidth, height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    std::uint32_t hash = 2166136261u;
    HDC screen = ::GetDC(nullptr);
    for (HBITMAP bitmap : {info.hbmColor, info.hbmMask}) {
        if (!bitmap) continue;
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -mask.bmHeight;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        std::vector<BYTE> bits(static_cast<size_t>(width) * mask.bmHeight * 4);
        ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(mask.bmHeight), bits.data(), &format, DIB_RGB_COLORS);
        for (BYTE b : bits) hash = (hash ^ b) * 16777619u;
    }
    ::ReleaseDC(nullptr, screen);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    std::swprintf(text, kPictureChars, L"%dx%d:%08X", width, height, static_cast<unsigned>(hash));
}

}  // namespace iconprobe
