// Points one import of a loaded module at another function while it lives:
// the module's calls of that name then reach the replacement. For answers
// Wine cannot give (it runs one session, the console's), set where the code
// under test imports the system function, so that code still calls it.
#pragma once

#include <windows.h>

#include <cstring>

namespace testsupport {

class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* name, const void* replacement) {
        auto* base = reinterpret_cast<BYTE*>(module);
        if (!base) return;
        const auto* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0) return;
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
            if (d->OriginalFirstThunk == 0) continue;
            auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                const char* imported =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
                if (std::strcmp(imported, name) != 0) continue;
                slot_ = slots;
                original_ = Swap(reinterpret_cast<ULONG_PTR>(replacement));
                return;
            }
        }
    }
    ~ImportPatch() {
        if (slot_) Swap(original_);
    }
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // False when the module imports no such name.
    [[nodiscard]] bool Applied() const { return slot_ != nullptr; }
    // The function the import reached before.
    template <typename Fn>
    [[nodiscard]] Fn Original() const {
        return reinterpret_cast<Fn>(original_);
    }

private:
    ULONG_PTR Swap(ULONG_PTR function) {
        DWORD protection = 0;
        ::VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        const ULONG_PTR before = slot_->u1.Function;
        slot_->u1.Function = function;
        ::VirtualProtect(slot_, sizeof *slot_, protection, &protection);
        return before;
    }

    IMAGE_THUNK_DATA* slot_ = nullptr;
    ULONG_PTR original_ = 0;
};

}  // namespace testsupport
