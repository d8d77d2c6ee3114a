#include <ovelmfc/langtext.h>

#include <ovel/module_path.h>

namespace ovelmfc {

CString FormatLanguageId(LANGID id) {
    CString text;
    text.Format(L"%04X", static_cast<unsigned>(id));
    return text;
}

CString ReadLanguageText(const CString& file, const CString& section, const CString& key) {
    CString path = file;
    while (path.Replace(L"\\\\", L"\\") > 0) {
    }
    wchar_t buffer[1024] = {};
    ::GetPrivateProfileStringW(section, key, L"", buffer, 1023, path);
    CString text(buffer);
    text.Replace(L"<br>", L"\r\n");
    return text;
}

CString HostProgramFolder() { return CString(ovel::WithoutTrailingSlash(ovel::ProgramFolder()).c_str()); }

}  // namespace ovelmfc
