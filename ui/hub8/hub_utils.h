// Free helpers of the Windows 8 settings window: language texts and their
// cache, the UI font size, the help path, the user name, and values under
// HKEY_LOCAL_MACHINE.
#pragma once

#include <ovelmfc/cstring.h>

#include <windows.h>

// "%04X" of a UI language id with the window's aliases applied in order:
// 0404 -> 0C04, 0814 -> 0414, 081D -> 041D, 0809 -> 0409.
CString FormatUiLanguageId(LANGID id);
// The user's default UI language as above.
CString UserUiLanguageId();
// 0401 and 040D read right to left.
bool IsRightToLeftLanguageId(const CString& id);

// The language file of `id` below `folder`: "\res\ini\UI_QVD2_" for the
// right-to-left languages, else "\res\ini\UI_QVD_"; doubled backslashes
// made single.
CString LanguageFilePath(const CString& folder, const CString& id);
// The key's text in the language file of `id` (section `id`), else in the
// English file (section 0409); "<br>" becomes CR LF. Reads the files every
// time.
CString ReadLanguageFileText(const CString& folder, const CString& id, const CString& key);
// The key's text in the user's language below the current directory, else
// the English one; every key looked up is cached for the life of the module,
// an empty text too.
CString LoadLanguageString(const CString& key);

// Pixel size of ordinary UI text: 11 for a few languages with long words,
// else 12.
int UiFontSizeFor(const CString& id);
int GetUiFontSize();

// The help file of `id` below `folder` (English when that one is missing)
// followed by the topic of the help id.
CString BuildHelpPathIn(const CString& folder, const CString& id, unsigned helpId);
// The same for the console user's UI language below the host program's
// folder.
CString BuildHelpPath(unsigned helpId);
// "::/<page>.htm" of a help id.
const wchar_t* HelpTopic(unsigned helpId);
// Opens that help file at the help id's topic (CmdProgramExecution::CmdExecuteHelp).
void ShowHelp(unsigned helpId);

CString GetCurrentUserName();

// Registry value kinds of the two helpers below.
enum HklmValueType : int {
    kHklmString = 1,
    kHklmByte = 3,
    kHklmDword = 4,
    kHklmGuid = -1,
};

// The value under `root`\`subKey` as text: a string (type 1), a number as
// "%d" (3 and 4; "0" when missing), a braced GUID (-1; all zeros when
// missing or malformed). Empty when the key cannot be opened.
CString ReadRegistryValue(HKEY root, const CString& subKey, const CString& name, int type);
// Writes the text as the type's value; type 3 writes the low byte of the
// number, at most `size` bytes of it. 1 when written; 0 for a caller who is
// not an administrator, a key that cannot be created or another type.
int WriteRegistryValue(HKEY root, bool administrator, const CString& subKey, const CString& name, int type,
                       const CString& text, int size);
// The above on HKEY_LOCAL_MACHINE, the administrator check made per call.
CString ReadHklmValue(const CString& subKey, const CString& name, int type);
int WriteHklmValue(const CString& subKey, const CString& name, int type, const CString& text, int size);
