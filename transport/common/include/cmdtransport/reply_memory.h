// Whether the server may write into a view of a reply mapping. Its maker
// chooses how the mapping is backed: a view of reserved pages (SEC_RESERVE)
// or of a file on removable or network media faults on a write, and an
// access violation would end the server. Only a whole view of committed
// memory backed by the paging file is written; reserved pages are committed
// first.
#pragma once

#include <windows.h>

#include <cstddef>

namespace cmdtransport {

// One stretch of a view as VirtualQuery gives it.
struct ViewStretch {
    std::size_t size = 0;  // from the queried address to the region's end
    DWORD state = 0;       // MEM_COMMIT, MEM_RESERVE, MEM_FREE
    DWORD type = 0;        // MEM_MAPPED, MEM_PRIVATE, MEM_IMAGE
    DWORD protect = 0;
    bool inView = false;   // its allocation base is the view's
};

// What GetMappedFileNameW gave for the view: the length it returned, and
// the error when that is 0.
struct MappedFileName {
    DWORD length = 0;
    DWORD error = 0;
};

enum class ViewMemory {
    kUsable,         // committed, writable, paging-file backed, all of it
    kCommitFirst,    // the same once its reserved pages are committed
    kFileBacked,     // a file's pages, or not known to be the paging file's
    kNotOneView,     // stretches outside the view, of another kind, not writable, or too few
};

// The decision on the stretches that cover a view of `size` bytes, in order.
[[nodiscard]] ViewMemory JudgeViewMemory(const ViewStretch* stretches, std::size_t count, std::size_t size,
                                         const MappedFileName& name) noexcept;

// Asks the system about `view` (nothing changes) and decides.
[[nodiscard]] ViewMemory QueryReplyView(void* view, std::size_t size) noexcept;
// For a view found kCommitFirst: commits its pages and asks again. kUsable
// when the view may now be written.
[[nodiscard]] ViewMemory CommitReplyView(void* view, std::size_t size) noexcept;

}  // namespace cmdtransport
