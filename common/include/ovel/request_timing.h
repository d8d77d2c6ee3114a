// Where a request's time goes, for a build with OVEL_REQUEST_TIMING: named
// sections of the request path are summed per module (counter ticks and
// passes) and written at the module's unload to "<module file>.timing.txt".
// Without the option the macros are empty.
#pragma once

#ifdef OVEL_REQUEST_TIMING

#include <windows.h>

#include <cstdio>
#include <string>

namespace cmdtransport::timing {

// Totals' parallel arrays have this size, so a section's index runs from 0 to 31.
constexpr int kMaxSections = 32;

struct Totals {
    const char* names[kMaxSections] = {};
    LONGLONG ticks[kMaxSections] = {};
    long passes[kMaxSections] = {};

    ~Totals() {
        // Looking up the module by an address inside it yields the DLL that holds this code, not
        // the host program; the reference count stays as it was, so nothing has to be released.
        HMODULE module = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&kMaxSections), &module);
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(module, path, MAX_PATH);
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        FILE* out = _wfopen((std::wstring(path) + L".timing.txt").c_str(), L"w");
        if (!out) return;
        for (int i = 0; i < kMaxSections; ++i) {
            // Skips slots without a finished pass, which also keeps the mean's divisor above zero.
            if (!names[i] || passes[i] == 0) continue;
            // At a frequency of 10,000,000, 25,000 ticks make 2500 us; over 10 passes the mean
            // prints as 250.00.
            const double us = static_cast<double>(ticks[i]) * 1e6 / static_cast<double>(frequency.QuadPart);
            std::fprintf(out, "%-28s passes %8ld  mean %8.2f us\n", names[i], passes[i], us / passes[i]);
        }
        std::fclose(out);
    }
};

// Being inline, it is one object for all source files of a module, so their sections add up
// together.
inline Totals g_totals;

class Section {
public:
    // Only the pointer to the name is kept and it is read at unload, so pass a string literal.
    Section(int index, const char* name) noexcept : index_(index) {
        g_totals.names[index] = name;
        ::QueryPerformanceCounter(&start_);
    }
    ~Section() { Stop(); }
    void Stop() noexcept {
        if (index_ < 0) return;
        LARGE_INTEGER end;
        ::QueryPerformanceCounter(&end);
        g_totals.ticks[index_] += end.QuadPart - start_.QuadPart;
        ++g_totals.passes[index_];
        // Marks the section as counted, so the destructor adds nothing after an early Stop.
        index_ = -1;
    }

private:
    int index_;
    LARGE_INTEGER start_;
};

}  // namespace cmdtransport::timing

#define OVEL_TIMED_SECTION(var, index, name) ::cmdtransport::timing::Section var(index, name)
#define OVEL_END_SECTION(var) var.Stop()

#else

#define OVEL_TIMED_SECTION(var, index, name) \
    do {                                     \
    } while (false)
#define OVEL_END_SECTION(var) \
    do {                      \
    } while (false)

#endif
