#include <cmdtransport/reply_memory.h>

#include <cmdtransport/transport.h>

#include <psapi.h>

namespace cmdtransport {

namespace {

// A view of a reply mapping has at most one stretch a page.
constexpr std::size_t kMaxStretches = kMappingSize / 4096;

bool Writable(DWORD protect) {
    if (protect & PAGE_GUARD) return false;
    return (protect & 0xFF) == PAGE_READWRITE;
}

// The stretches from `view` up to `size` bytes or the end of the view;
// false when there are more than kMaxStretches.
bool QueryStretches(void* view, std::size_t size, ViewStretch* stretches, std::size_t& count) {
    count = 0;
    const auto* base = static_cast<const BYTE*>(view);
    std::size_t at = 0;
    while (at < size) {
        if (count == kMaxStretches) return false;
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(base + at, &info, sizeof info) == 0) break;
        ViewStretch& stretch = stretches[count++];
        stretch.size = static_cast<std::size_t>(static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize -
                                                (base + at));
        stretch.state = info.State;
        stretch.type = info.Type;
        stretch.protect = info.Protect;
        stretch.inView = info.AllocationBase == view;
        if (!stretch.inView || stretch.size == 0) break;
        at += stretch.size;
    }
    return true;
}

MappedFileName QueryMappedFileName(void* view) {
    wchar_t name[MAX_PATH + 1];
    MappedFileName result;
    result.length = ::GetMappedFileNameW(::GetCurrentProcess(), view, name, MAX_PATH + 1);
    result.error = result.length == 0 ? ::GetLastError() : ERROR_SUCCESS;
    return result;
}

}  // namespace

ViewMemory JudgeViewMemory(const ViewStretch* stretches, std::size_t count, std::size_t size,
                           const MappedFileName& name) noexcept {
    std::size_t covered = 0;
    bool reserved = false;
    for (std::size_t i = 0; i < count && covered < size; ++i) {
        const ViewStretch& s = stretches[i];
        if (!s.inView || s.type != MEM_MAPPED || s.size == 0) return ViewMemory::kNotOneView;
        if (s.state == MEM_RESERVE)
            reserved = true;
        else if (s.state != MEM_COMMIT || !Writable(s.protect))
            return ViewMemory::kNotOneView;
        covered += s.size;
    }
    if (covered < size) return ViewMemory::kNotOneView;
    // A view of a paging-file section has no file name: the query fails
    // with ERROR_FILE_INVALID. A name, or any other failure, is no proof.
    if (name.length != 0 || name.error != ERROR_FILE_INVALID) return ViewMemory::kFileBacked;
    return reserved ? ViewMemory::kCommitFirst : ViewMemory::kUsable;
}

ViewMemory QueryReplyView(void* view, std::size_t size) noexcept {
    if (!view) return ViewMemory::kNotOneView;
    ViewStretch stretches[kMaxStretches];
    std::size_t count = 0;
    if (!QueryStretches(view, size, stretches, count)) return ViewMemory::kNotOneView;
    return JudgeViewMemory(stretches, count, size, QueryMappedFileName(view));
}

ViewMemory CommitReplyView(void* view, std::size_t size) noexcept {
    // Committing a reserved section's pages through a view commits them for
    // every view; committed pages of a section are never taken back.
    if (!view || !::VirtualAlloc(view, size, MEM_COMMIT, PAGE_READWRITE)) return ViewMemory::kCommitFirst;
    return QueryReplyView(view, size);
}

}  // namespace cmdtransport
