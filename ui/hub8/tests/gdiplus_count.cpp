#include "gdiplus_count.h"

#include <windows.h>

#include <atomic>
#include <cstddef>

namespace {

std::atomic<long> g_live{0};

template <typename Fn>
Fn GdiplusExport(const char* name) {
    static const HMODULE gdiplus = ::LoadLibraryW(L"gdiplus.dll");
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(gdiplus, name)));
}

}  // namespace

// Found by the linker before the import library's, so every GDI+ object of
// the program's own code passes here.
extern "C" void* __stdcall GdipAlloc(size_t size) {
    static const auto alloc = GdiplusExport<void*(__stdcall*)(size_t)>("GdipAlloc");
    void* memory = alloc(size);
    if (memory) ++g_live;
    return memory;
}

extern "C" void __stdcall GdipFree(void* memory) {
    static const auto free = GdiplusExport<void(__stdcall*)(void*)>("GdipFree");
    if (memory) --g_live;
    free(memory);
}

namespace hub8test {

long LiveGdiplusObjects() noexcept { return g_live.load(); }

}  // namespace hub8test
