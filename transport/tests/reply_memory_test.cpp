// Which views of a reply mapping the server writes into: the decision on
// what VirtualQuery and GetMappedFileNameW give, and the real mappings Wine
// can make (which it does not fault on, as Windows does).
#include <cmdtransport/reply_memory.h>
#include <cmdtransport/transport.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using cmdtransport::MappedFileName;
using cmdtransport::ViewMemory;
using cmdtransport::ViewStretch;

// Checks how a reply view is judged before it is written to, first on made-up query results and
// then on real memory. JudgeViewMemory decides from a list of stretches and the answer of the file
// name query; QueryReplyView gives the same kinds of verdict for an actual address, and
// CommitReplyView turns a reserved view into a usable one. The table covers combinations that are
// hard to produce for real, while the later tests map sections through MapSection and look at page
// states with StateAt.
constexpr std::size_t kSize = cmdtransport::kMappingSize;
constexpr std::size_t kPage = 4096;

// The defaults describe a stretch that passes, so each case in the table departs from a good view
// in one named respect.
ViewStretch Committed(std::size_t size, DWORD protect = PAGE_READWRITE) {
    return ViewStretch{size, MEM_COMMIT, MEM_MAPPED, protect, true};
}
// The protection is 0 because VirtualQuery defines none for reserved pages; a verdict must not
// depend on it here.
ViewStretch Reserved(std::size_t size) { return ViewStretch{size, MEM_RESERVE, MEM_MAPPED, 0, true}; }

// A name length of 0 together with this very error is what marks pagefile-backed memory. Length 0
// with another error counts as a file, as the table's ERROR_INSUFFICIENT_BUFFER and
// ERROR_INVALID_ADDRESS cases show.
const MappedFileName kPagingFile{0, ERROR_FILE_INVALID};

TEST(ReplyViewMemory, IsDecidedOnWhatTheQueriesGive) {
    // Together with one committed page this adds up to exactly kSize, so only the inView flag can
    // give the short view away; a check that merely summed sizes would accept it.
    ViewStretch outside = Committed(kSize - kPage);
    outside.inView = false;
    ViewStretch privatePages = Committed(kSize);
    privatePages.type = MEM_PRIVATE;
    ViewStretch image = Committed(kSize);
    image.type = MEM_IMAGE;
    const ViewStretch freePages{kSize - kPage, MEM_FREE, 0, PAGE_NOACCESS, true};
    // The order of the tests within the verdict shows in the mixed cases: a reserved view of a
    // file is kFileBacked and not kCommitFirst, so it is refused before anything is committed. The
    // stretches must cover kSize without a gap, but the last may reach past it, as 2 * kSize does.
    struct Case {
        const char* what;
        std::vector<ViewStretch> stretches;
        MappedFileName name;
        ViewMemory expected;
    } cases[] = {
        {"committed, the paging file's", {Committed(kSize)}, kPagingFile, ViewMemory::kUsable},
        {"committed in stretches", {Committed(kPage), Committed(kSize - kPage)}, kPagingFile, ViewMemory::kUsable},
        {"uncached pages", {Committed(kSize, PAGE_READWRITE | PAGE_NOCACHE)}, kPagingFile, ViewMemory::kUsable},
        {"a region reaching beyond the view", {Committed(2 * kSize)}, kPagingFile, ViewMemory::kUsable},
        {"reserved only", {Reserved(kSize)}, kPagingFile, ViewMemory::kCommitFirst},
        {"the proof's page committed, the rest reserved", {Reserved(kSize - kPage), Committed(kPage)}, kPagingFile,
         ViewMemory::kCommitFirst},
        {"a file's pages", {Committed(kSize)}, {38, ERROR_SUCCESS}, ViewMemory::kFileBacked},
        {"a file's name too long for the buffer", {Committed(kSize)}, {0, ERROR_INSUFFICIENT_BUFFER},
         ViewMemory::kFileBacked},
        {"the name query failing otherwise", {Committed(kSize)}, {0, ERROR_INVALID_ADDRESS}, ViewMemory::kFileBacked},
        {"a reserved file view", {Reserved(kSize)}, {38, ERROR_SUCCESS}, ViewMemory::kFileBacked},
        {"a view smaller than the mapping", {Committed(kPage), outside}, kPagingFile, ViewMemory::kNotOneView},
        {"the query ending early", {Committed(kSize - kPage)}, kPagingFile, ViewMemory::kNotOneView},
        {"no stretch", {}, kPagingFile, ViewMemory::kNotOneView},
        {"private pages", {privatePages}, kPagingFile, ViewMemory::kNotOneView},
        {"an image's pages", {image}, kPagingFile, ViewMemory::kNotOneView},
        {"free pages after the first", {Committed(kPage), freePages}, kPagingFile, ViewMemory::kNotOneView},
        {"read-only pages", {Committed(kSize, PAGE_READONLY)}, kPagingFile, ViewMemory::kNotOneView},
        {"copy-on-write pages", {Committed(kSize, PAGE_WRITECOPY)}, kPagingFile, ViewMemory::kNotOneView},
        {"a guard page", {Committed(kPage, PAGE_READWRITE | PAGE_GUARD), Committed(kSize - kPage)}, kPagingFile,
         ViewMemory::kNotOneView},
        {"an empty stretch", {Committed(0), Committed(kSize)}, kPagingFile, ViewMemory::kNotOneView},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cmdtransport::JudgeViewMemory(c.stretches.data(), c.stretches.size(), kSize, c.name), c.expected)
            << c.what;
}

// A failed query gives 0, which equals none of the MEM_ states, so it fails the comparisons below
// instead of passing for one.
DWORD StateAt(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    return ::VirtualQuery(address, &info, sizeof info) ? info.State : 0;
}

// Members are destroyed in reverse order of declaration: the view is unmapped first, then the
// section handle is closed, then the file's. The file member stays empty when the caller keeps the
// file handle.
struct Mapping {
    ovel::UniqueHandle file, mapping;
    ovel::UniqueMapView view;
};

// A failure leaves the view empty, which callers assert on. The size goes into the low half of the
// section's size, with the high half fixed at 0.
Mapping MapSection(HANDLE file, DWORD protect, std::size_t size = kSize) {
    Mapping m;
    m.mapping.reset(::CreateFileMappingW(file, nullptr, protect, 0, static_cast<DWORD>(size), nullptr));
    // A length of 0 maps the section to its end, so the view is as large as the section and a
    // small section gives a small view.
    if (m.mapping) m.view.reset(::MapViewOfFile(m.mapping.get(), FILE_MAP_WRITE, 0, 0, 0));
    return m;
}

TEST(ReplyViewMemory, APagingFileViewIsUsableAsItIs) {
    Mapping m = MapSection(INVALID_HANDLE_VALUE, PAGE_READWRITE);
    ASSERT_TRUE(m.view);
    EXPECT_EQ(cmdtransport::QueryReplyView(m.view.get(), kSize), ViewMemory::kUsable);
}

TEST(ReplyViewMemory, AReservedViewIsCommittedAllOver) {
    // Only the proof's page committed, as its maker must to write there.
    Mapping m = MapSection(INVALID_HANDLE_VALUE, PAGE_READWRITE | SEC_RESERVE);
    ASSERT_TRUE(m.view);
    auto* bytes = static_cast<BYTE*>(m.view.get());
    // This leaves the view in two stretches, reserved up to kSize - kPage and committed from there
    // on, like the mixed case in the table.
    ASSERT_NE(::VirtualAlloc(bytes + kSize - kPage, kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    ASSERT_EQ(StateAt(bytes), static_cast<DWORD>(MEM_RESERVE));
    ASSERT_EQ(cmdtransport::QueryReplyView(bytes, kSize), ViewMemory::kCommitFirst);
    // The query must only look. Committing is a separate step, so a view that is going to be
    // refused is never changed by being judged.
    EXPECT_EQ(StateAt(bytes), static_cast<DWORD>(MEM_RESERVE)) << "committed by the query";
    EXPECT_EQ(cmdtransport::CommitReplyView(bytes, kSize), ViewMemory::kUsable);
    // Each page is looked at by itself, since a check of the first alone would miss a commit that
    // stopped at the page already committed near the end.
    for (std::size_t at = 0; at < kSize; at += kPage)
        EXPECT_EQ(StateAt(bytes + at), static_cast<DWORD>(MEM_COMMIT)) << "page at " << at;
}

TEST(ReplyViewMemory, AFilesViewAndAViewTooSmallAreRefused) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"ovel-reply-view-" + std::to_wstring(::GetCurrentProcessId());
    // The file is deleted when its last handle closes, so a failed assertion leaves nothing
    // behind. It starts empty; creating the section extends it to kSize.
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(file);
    Mapping backed = MapSection(file.get(), PAGE_READWRITE);
    ASSERT_TRUE(backed.view);
    EXPECT_EQ(cmdtransport::QueryReplyView(backed.view.get(), kSize), ViewMemory::kFileBacked);

    // One page of good pagefile memory, so its size is the only reason for refusal.
    Mapping small = MapSection(INVALID_HANDLE_VALUE, PAGE_READWRITE, kPage);
    ASSERT_TRUE(small.view);
    EXPECT_EQ(cmdtransport::QueryReplyView(small.view.get(), kSize), ViewMemory::kNotOneView);

    // Committed, writable and large enough, but private memory and not a mapped view, so the type
    // alone has to rule it out.
    void* own = ::VirtualAlloc(nullptr, kSize, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(cmdtransport::QueryReplyView(own, kSize), ViewMemory::kNotOneView);
    ::VirtualFree(own, 0, MEM_RELEASE);
}

}  // namespace
