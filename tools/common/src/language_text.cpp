/*
 * Looks up translated strings in ini files whose place and fallback differ by program. Each loader
 * turns the language id into a file name, a section or both, and reads through one shared helper.
 * An empty result means not found, which is what triggers the English retry where a loader has
 * one. The short overloads take a fresh snapshot of the process on each call, so a changed current
 * directory affects the next lookup that starts from it.
 */
#include <ovel/tools/language_text.h>

#include <ovelmfc/langtext.h>

#include <os_version.h>

namespace ovel::tools {

namespace {

constexpr DWORD kFolderCapacity = 1023;
constexpr wchar_t kEnglish[] = L"0409";

// `path` up to (not including) its last backslash; empty without one.
CString BeforeLastBackslash(const CString& path) {
    const int slash = path.ReverseFind(L'\\');
    return slash < 0 ? CString() : path.Left(slash);
}

CString Read(const CString& file, const CString& section, const wchar_t* key) {
    return ovelmfc::ReadLanguageText(file, section, key);
}

}  // namespace

LanguageEnvironment LanguageEnvironment::OfProcess() {
    LanguageEnvironment environment;
    ovelapi::GetOsVersionCode(environment.osVersionCode);
    environment.uiLanguage = ::GetUserDefaultUILanguage();

    wchar_t folder[kFolderCapacity + 1] = {};
    // A buffer that is too small makes the call return the size it needs, so a result at or above
    // the capacity leaves currentFolder empty, and the loaders that start from it return no text.
    const DWORD n = ::GetCurrentDirectoryW(kFolderCapacity, folder);
    if (n > 0 && n < kFolderCapacity) environment.currentFolder = folder;

    // A path cut at MAX_PATH names no file of ours.
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) environment.programPath = path;
    return environment;
}

// Substitutes at most once, so 0404 ends as 0C04. Callers use the result both as file suffix and
// as section name, which keeps the two in step.
CString MapLanguageAlias(const CString& id, bool englishUk) {
    if (id == L"0404") return L"0C04";
    if (id == L"0814") return L"0414";
    if (id == L"081D") return L"041D";
    if (englishUk && id == L"0809") return L"0409";
    return id;
}

namespace qvdmessagebox {

CString LoadLanguageText(const wchar_t* key, const LanguageEnvironment& environment) {
    if (environment.currentFolder.IsEmpty()) return {};
    const int os = environment.osVersionCode;
    const CString id = MapLanguageAlias(ovelmfc::FormatLanguageId(environment.uiLanguage), os == 9);
    // The resources sit beside the current folder, not in it: C:\App\bin gives C:\App, and with
    // code 8 and id 0407 the file is C:\App\res\UI_QVD_0407.ini.
    const CString base = BeforeLastBackslash(environment.currentFolder);

    CString piece;
    if (os == 8) {
        piece = L"\\res\\UI_QVD_";
    } else if (os == 9) {
        // 0401 and 040D use a file prefix of their own, while the English retry below goes back to
        // UI_QVD_.
        piece = (id == L"0401" || id == L"040D") ? L"\\res\\ini\\UI_QVD2_" : L"\\res\\ini\\UI_QVD_";
    }
    CString text = Read(base + piece + id + L".ini", id, key);
    if (!text.IsEmpty()) return text;

    if (os == 8) return Read(base + L"\\res\\UI_QVD_0409.ini", kEnglish, key);
    if (os == 9) return Read(base + L"\\res\\ini\\UI_QVD_0409.ini", kEnglish, key);
    return text;
}

CString LoadLanguageText(const wchar_t* key) { return LoadLanguageText(key, LanguageEnvironment::OfProcess()); }

}  // namespace qvdmessagebox

namespace hiberoff {

CString LoadLanguageText(const wchar_t* key, const LanguageEnvironment& environment) {
    if (environment.programPath.IsEmpty()) return {};
    const CString id = MapLanguageAlias(ovelmfc::FormatLanguageId(environment.uiLanguage), false);
    const CString base = BeforeLastBackslash(environment.programPath) + L"\\";

    // base already ends in a backslash and the next piece starts with one, so the doubled
    // separator has to be collapsed.
    const CString file = ovelmfc::CollapseBackslashes(base + L"\\res\\ini\\UI_QVD_" + id + L".ini");
    ::OutputDebugStringW(file);
    CString text = Read(file, id, key);
    ::OutputDebugStringW(text);
    if (!text.IsEmpty()) return text;

    ::OutputDebugStringW(L"Default language: ENG");
    // The English file sits in "res", not in "res\ini".
    text = Read(base + L"\\res\\UI_QVD_0409.ini", kEnglish, key);
    ::OutputDebugStringW(text);
    return text;
}

CString LoadLanguageText(const wchar_t* key) { return LoadLanguageText(key, LanguageEnvironment::OfProcess()); }

}  // namespace hiberoff

namespace volumebanner {

CString LoadLanguageText(const CString& languageId, const wchar_t* key, const CString& programPath) {
    if (programPath.IsEmpty()) return {};
    const CString id = MapLanguageAlias(languageId, true);
    // Two levels up: C:\App\bin\tool.exe gives C:\App\bin, then C:\App. A text that is not found
    // stays empty, with no English retry.
    const CString base = BeforeLastBackslash(BeforeLastBackslash(programPath));
    return Read(base + L"\\res\\ini\\UI_QVD_" + id + L".ini", id, key);
}

CString LoadLanguageText(const CString& languageId, const wchar_t* key) {
    return LoadLanguageText(languageId, key, LanguageEnvironment::OfProcess().programPath);
}

}  // namespace volumebanner

namespace quickbootset {

CString LoadBootText(const wchar_t* key, const LanguageEnvironment& environment) {
    if (environment.currentFolder.IsEmpty()) return {};
    const CString file = environment.currentFolder + L"\\res\\UI_Desc_BOOT.ini";
    // One file serves every language here, so the retry changes the section and not the file. The
    // id is used without alias mapping.
    CString text = Read(file, ovelmfc::FormatLanguageId(environment.uiLanguage), key);
    if (!text.IsEmpty()) return text;
    return Read(file, kEnglish, key);
}

CString LoadBootText(const wchar_t* key) { return LoadBootText(key, LanguageEnvironment::OfProcess()); }

}  // namespace quickbootset

}  // namespace ovel::tools
