// The suite's language-text convention: texts by key in per-language INI
// files, one section named by the language id, "<br>" for a line break.
// Each window module composes its own file names and aliases on these.
#pragma once

#include <ovelmfc/cstring.h>

#include <windows.h>

namespace ovelmfc {

// Four upper-case hexadecimal digits ("%04X"), e.g. 0409.
CString FormatLanguageId(LANGID id);
// The value of `key` in `section` of `file` (at most 1023 characters) with
// every "<br>" turned into CR LF; empty when the file, section or key is
// missing. Doubled backslashes in the file name count as one.
CString ReadLanguageText(const CString& file, const CString& section, const CString& key);
// `path` with every run of backslashes made one, except a leading "\\"
// (a UNC path), which stays two.
CString CollapseBackslashes(const CString& path);
// Folder of the process's program file, without a trailing backslash.
CString HostProgramFolder();

}  // namespace ovelmfc
