// Free functions of the Windows 7 settings window: language texts, help
// path, registry and mode-switch probes, restart, user name, and the
// functions that show the module's popups modally.
#pragma once

#include <ovelmfc/cstring.h>

#include <windows.h>

// The text of `key` in the console user's language file, else in the English
// one; empty when neither has it. Non-empty texts are cached for the life of
// the module.
CString LoadLanguageString(const CString& key);
bool LookupCachedString(const CString& key, CString& text);
void StoreCachedString(const CString& key, const CString& text);

// "%04X" of a language id with the window's aliases (0404 -> 0C04,
// 0814 -> 0414, 081D -> 041D).
CString FormatUiLanguageId(LANGID id);
// The UI language id of the active console session's user (of this
// process's user when that session's token cannot be had).
CString ConsoleUserLanguageId();
// The key's text in `folder`\res\UI_QVD_<id>.ini, section <id>, else in the
// English file; "<br>" becomes CR LF.
CString ReadLanguageFileText(const CString& folder, const CString& id, const CString& key);

// Deletes the copy of this process's language file left in the host
// program's folder; a missing file is no error.
void DeleteStaleLanguageFile();

// The help file of the user's language (English fallback) below `folder`,
// with the page's topic.
CString BuildHelpPath(int page);
CString BuildHelpPathIn(const CString& folder, const CString& id, int page);
// "::/<topic>.htm" of a page.
const wchar_t* HelpTopic(int page);
// Opens that help file at the page's topic (CmdProgramExecution::CmdExecuteHelp).
void ShowHelp(int page);

// Registry value kinds of ReadHklmValue (the Windows 8 window's kinds).
enum HklmValueType : int {
    kHklmString = 1,
    kHklmByte = 3,
    kHklmDword = 4,
};

// The value under HKEY_LOCAL_MACHINE\`path`: a string (kind 1), a 32-bit
// number as "%d" (3 and 4). Empty on failure.
CString ReadHklmValue(const CString& path, const CString& name, int kind);
int IsShiftoraInstalled();
int ReadShiftoraCurrentMode();

// Enables the shutdown privilege in `token`; true only when it was granted.
bool EnableShutdownPrivilege(HANDLE token);
// Restarts Windows: other programs get the chance to save their work, hung
// ones are ended.
void ForceRestartSystem();
CString GetCurrentUserName();

// Popups of the module (run modally inside the module's resources).
INT_PTR ShowWarningPopup(const CString& text);
INT_PTR ShowMessagePopup(const CString& text);
void StartWaitPopup(int period, bool modal);
void CloseWaitPopup();
void CloseChildPopup();
