// Seams in a loaded module's import table: a function it imports by name
// answered by the test's own while the seam lives, for a system call the
// test cannot make fail otherwise or an answer Wine cannot give (it runs one
// session, the console's). Only that module's calls change; the rest of the
// process still calls the system's function, and so does the code under
// test where it calls through another module.
#pragma once

#include <windows.h>

#include <cstring>

namespace testsupport {

// The slot of `function` in `module`'s import table, imported by name from
// `dll` (as the module names it, any case; null: from any DLL), or null.
inline IMAGE_THUNK_DATA* FindImportSlot(HMODULE module, const char* dll, const char* function) noexcept {
    if (!module) return nullptr;
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (d->OriginalFirstThunk == 0) continue;
        if (dll && ::lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0) return slots;
        }
    }
    return nullptr;
}

// Points an import slot at `function`; gives what it reached before.
inline ULONG_PTR WriteImportSlot(IMAGE_THUNK_DATA* slot, ULONG_PTR function) noexcept {
    DWORD protection = 0;
    ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    const ULONG_PTR before = slot->u1.Function;
    slot->u1.Function = function;
    ::VirtualProtect(slot, sizeof *slot, protection, &protection);
    return before;
}

class ImportSeam {
public:
    // `function` imported from `dll` (null: from any DLL) answered by
    // `replacement`, which has its signature.
    ImportSeam(HMODULE module, const char* dll, const char* function, const void* replacement) noexcept {
        if (IMAGE_THUNK_DATA* slot = FindImportSlot(module, dll, function)) {
            m_original = WriteImportSlot(slot, reinterpret_cast<ULONG_PTR>(replacement));
            m_slot = slot;
        }
    }
    ~ImportSeam() {
        if (m_slot) WriteImportSlot(m_slot, m_original);
    }
    ImportSeam(const ImportSeam&) = delete;
    ImportSeam& operator=(const ImportSeam&) = delete;

    // False when the module does not import the function by name.
    [[nodiscard]] bool Replaced() const noexcept { return m_slot != nullptr; }
    // The function the import reached before.
    template <typename Fn>
    [[nodiscard]] Fn Original() const noexcept {
        return reinterpret_cast<Fn>(m_original);
    }

private:
    IMAGE_THUNK_DATA* m_slot = nullptr;
    ULONG_PTR m_original = 0;
};

// The module's GDI+ start fails while this lives: its GdiplusStartup
// answers GenericError and gives no token. GDI+ itself is left as it is.
class FailedGdiplusStart {
public:
    explicit FailedGdiplusStart(HMODULE module) noexcept
        : m_seam(module, "gdiplus.dll", "GdiplusStartup", reinterpret_cast<const void*>(&Startup)) {}
    [[nodiscard]] bool Replaced() const noexcept { return m_seam.Replaced(); }

private:
    static constexpr int kGenericError = 1;  // Gdiplus::GenericError
    // GdiplusStartup's signature, its input and output left unread.
    static int WINAPI Startup(ULONG_PTR* token, const void*, void*) noexcept {
        if (token) *token = 0;
        return kGenericError;
    }

    ImportSeam m_seam;
};

}  // namespace testsupport
