// What the system says of a process's memory.
#pragma once

#include <windows.h>

#include <cstddef>

namespace testsupport {

// The mapped views of `process` (PROCESS_QUERY_INFORMATION) that hold
// reserved pages: views of a SEC_RESERVE section not committed all over.
inline std::size_t MappedViewsWithReservedPages(HANDLE process) {
    std::size_t views = 0;
    const void* counted = nullptr;
    MEMORY_BASIC_INFORMATION info{};
    for (const BYTE* at = nullptr; ::VirtualQueryEx(process, at, &info, sizeof info) == sizeof info;) {
        if (info.Type == MEM_MAPPED && info.State == MEM_RESERVE && info.AllocationBase != counted) {
            ++views;
            counted = info.AllocationBase;
        }
        const BYTE* next = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return views;
}

}  // namespace testsupport
