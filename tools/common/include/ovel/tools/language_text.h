// The tool programs' language texts: a text key looked up in a per-language
// INI file (section = language id) on every call, "<br>" made a line break,
// at most 1022 characters. Each program has its own lookup; they differ in
// the file they name, the language aliases and the English fallback.
#pragma once

#include <ovelmfc/cstring.h>

#include <windows.h>

namespace ovel::tools {


// What a lookup takes from the running process; tests fill it themselves.
struct LanguageEnvironment {
    int osVersionCode = 9;    // OsVersionCode (9 when the version has none)
    LANGID uiLanguage = 0;    // GetUserDefaultUILanguage
    CString currentFolder;    // empty when it did not fit in 1023 characters
    CString programPath;      // full path of the program file; empty when cut

    static LanguageEnvironment OfProcess();
};

// The language id with the tools' aliases: 0404 -> 0C04, 0814 -> 0414,
// 081D -> 041D, and 0809 -> 0409 when `englishUk` is set. Whole-id matches.
CString MapLanguageAlias(const CString& id, bool englishUk);

namespace qvdmessagebox {
// Base: parent of the current folder; "\res\UI_QVD_" (OS code 8) or
// "\res\ini\UI_QVD_" / "\res\ini\UI_QVD2_" for 0401 and 040D (OS code 9);
// 0809 -> 0409 on OS code 9 only; English from "UI_QVD_0409.ini" of the
// same folder.
CString LoadLanguageText(const wchar_t* key, const LanguageEnvironment& environment);
CString LoadLanguageText(const wchar_t* key);
}  // namespace qvdmessagebox

namespace hiberoff {
// Base: the program's folder; "\res\ini\UI_QVD_" + id; no 0809 alias;
// English from "\res\UI_QVD_0409.ini". File name and text go to the debugger.
CString LoadLanguageText(const wchar_t* key, const LanguageEnvironment& environment);
CString LoadLanguageText(const wchar_t* key);
}  // namespace hiberoff

namespace volumebanner {
// The caller's language id (not the UI language), all four aliases; base:
// parent of the program's folder; "\res\ini\UI_QVD_" + id; no fallback.
CString LoadLanguageText(const CString& languageId, const wchar_t* key, const CString& programPath);
CString LoadLanguageText(const CString& languageId, const wchar_t* key);
}  // namespace volumebanner

namespace quickbootset {
// One file for every language, "\res\UI_Desc_BOOT.ini" in the current
// folder; no aliases; English from section 0409 of the same file.
CString LoadBootText(const wchar_t* key, const LanguageEnvironment& environment);
CString LoadBootText(const wchar_t* key);
}  // namespace quickbootset

}  // namespace ovel::tools
