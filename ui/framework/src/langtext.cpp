/*
 * Reads values from INI files, after tidying the path, and turns their break tags into line
 * breaks.
 */
#include <ovelmfc/langtext.h>

#include <ovel/module_path.h>

namespace ovelmfc {

CString FormatLanguageId(LANGID id) {
    CString text;
    // Padded to four digits: 0x407 gives "0407".
    text.Format(L"%04X", static_cast<unsigned>(id));
    return text;
}

CString CollapseBackslashes(const CString& path) {
    // A UNC path's leading pair names the server and stays.
    const bool unc = path.GetLength() >= 2 && path[0] == L'\\' && path[1] == L'\\';
    CString rest = unc ? path.Mid(2) : path;
    // One pass only halves a run, so it repeats: four backslashes become two, then one.
    while (rest.Replace(L"\\\\", L"\\") > 0) {
    }
    if (unc) {
        // One backslash may be left from a longer leading run; without the trim the result would
        // start with three.
        rest.TrimLeft(L"\\");
        return CString(L"\\\\") + rest;
    }
    return rest;
}

CString ReadLanguageText(const CString& file, const CString& section, const CString& key) {
    const CString path = CollapseBackslashes(file);
    wchar_t buffer[1024] = {};
    ::GetPrivateProfileStringW(section, key, L"", buffer, 1023, path);
    CString text(buffer);
    text.Replace(L"<br>", L"\r\n");
    return text;
}

CString HostProgramFolder() { return CString(ovel::WithoutTrailingSlash(ovel::ProgramFolder()).c_str()); }

}  // namespace ovelmfc
