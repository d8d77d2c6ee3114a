#include <ovelmfc/langtext.h>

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

CString HostProgramFolder() {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    CString folder(path, static_cast<int>(n));
    int slash = folder.ReverseFind(L'\\');
    return slash < 0 ? CString() : folder.Left(slash);
}

}  // namespace ovelmfc
