// GDI+'s objects that this program's code has made on the heap and not
// deleted yet. GDI+'s classes make and delete theirs through GdipAlloc and
// GdipFree; a program that links gdiplus_count.cpp defines those two, counts
// and hands each call on to gdiplus.dll.
#pragma once

namespace hub8test {

long LiveGdiplusObjects() noexcept;

}  // namespace hub8test
