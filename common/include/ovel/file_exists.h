// Whether a path names something on disk, in the three senses the suite
// asks it.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

#include <string>

namespace ovel {

// A file or a folder: the path has attributes.
inline bool PathExists(const wchar_t* path) noexcept {
    return path && ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}
inline bool PathExists(const std::wstring& path) noexcept { return PathExists(path.c_str()); }

// A file, not a folder.
inline bool FileExists(const wchar_t* path) noexcept {
    const DWORD attributes = path ? ::GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
inline bool FileExists(const std::wstring& path) noexcept { return FileExists(path.c_str()); }

// A folder listing finds an entry of that name, a file or a folder
// (FindFirstFile): the last part of the path may hold wildcards.
inline bool EntryExists(const wchar_t* path) noexcept {
    if (!path) return false;
    WIN32_FIND_DATAW found;
    const UniqueFindHandle search(::FindFirstFileW(path, &found));
    return search.valid();
}
inline bool EntryExists(const std::wstring& path) noexcept { return EntryExists(path.c_str()); }

}  // namespace ovel
