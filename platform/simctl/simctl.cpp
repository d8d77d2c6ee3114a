// simctl: set and read the simulated notebook's state from the command line.
//
//   simctl get   <component> <name>
//   simctl set   <component> <name> dword|string|binary <value>
//   simctl lines <component> <name>
//   simctl append <component> <name> <line>
//   simctl del   <component> <name>
//   simctl list  <component>
//   simctl clear [component]
//   simctl load  <file>|<preset>
//
// A binary value is given as hexadecimal digits ("0A32FF"). "load" runs the
// commands of a state file, one a line without the "simctl" (blank lines and
// lines starting with "#" skipped; a word with blanks in double quotes;
// %NAME% replaced by the environment variable); a preset is the file
// simnb\<preset>.sim beside this program, and a file's "load" lines name
// files beside it. The state is the instance's, SIMNB_INSTANCE.
//
// Exit code 0 on success, 1 when the value is missing or a command of a
// state file failed, 2 on bad usage.
#include <simnb/state.h>

#include <ovel/text.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::wstring>;

int Usage() {
    fwprintf(stderr,
             L"usage: simctl get|lines|del <component> <name>\n"
             L"       simctl set <component> <name> dword|string|binary <value>\n"
             L"       simctl append <component> <name> <line>\n"
             L"       simctl list <component>\n"
             L"       simctl clear [component]\n"
             L"       simctl load <file>|<preset>\n");
    return 2;
}

void PrintLine(const std::wstring& s) {
    // UTF-8 so that any text survives the trip through a pipe.
    std::string out = ovel::Narrow(s) + '\n';
    fwrite(out.data(), 1, out.size(), stdout);
}

bool ParseHex(const std::wstring& text, std::vector<BYTE>& bytes) {
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        wchar_t* end = nullptr;
        const std::wstring pair = text.substr(i, 2);
        const unsigned long v = wcstoul(pair.c_str(), &end, 16);
        if (!end || *end || !iswxdigit(pair[0])) return false;
        bytes.push_back(static_cast<BYTE>(v));
    }
    return true;
}

int Get(const wchar_t* component, const wchar_t* name) {
    if (auto d = simnb::GetDword(component, name)) {
        PrintLine(std::to_wstring(*d));
        return 0;
    }
    if (auto s = simnb::GetString(component, name)) {
        PrintLine(*s);
        return 0;
    }
    if (auto b = simnb::GetBinary(component, name)) {
        std::wstring hex;
        wchar_t two[4];
        for (BYTE v : *b) {
            swprintf(two, 4, L"%02X", v);
            hex += two;
        }
        PrintLine(hex);
        return 0;
    }
    return 1;
}

int Set(const wchar_t* component, const wchar_t* name, const std::wstring& kind, const std::wstring& value) {
    if (kind == L"dword") {
        wchar_t* end = nullptr;
        unsigned long v = wcstoul(value.c_str(), &end, 0);
        if (value.empty() || !end || *end) return Usage();
        return simnb::SetDword(component, name, static_cast<DWORD>(v)) ? 0 : 1;
    }
    if (kind == L"string") return simnb::SetString(component, name, value) ? 0 : 1;
    if (kind == L"binary") {
        std::vector<BYTE> bytes;
        if (!ParseHex(value, bytes)) return Usage();
        return simnb::SetBinary(component, name, bytes.data(), bytes.size()) ? 0 : 1;
    }
    return Usage();
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::wstring() : FolderOf(path);
}

// A preset's name or a file's path, the latter relative to `folder` unless
// it is a full one.
std::wstring StateFilePath(const std::wstring& given, const std::wstring& folder) {
    const bool bare = given.find_first_of(L"\\/.:") == std::wstring::npos;
    if (bare) return ProgramFolder() + L"simnb\\" + given + L".sim";
    const bool full = given.size() > 1 && (given[1] == L':' || given[0] == L'\\' || given[0] == L'/');
    return full ? given : folder + given;
}

std::wstring Expanded(const std::wstring& text) {
    const DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (n == 0) return text;
    std::wstring out(n, L'\0');
    if (::ExpandEnvironmentStringsW(text.c_str(), out.data(), n) == 0) return text;
    out.resize(n - 1);
    return out;
}

// The words of a line; a word in double quotes keeps its blanks.
Args Words(const std::wstring& line) {
    Args words;
    size_t at = 0;
    for (;;) {
        at = line.find_first_not_of(L" \t", at);
        if (at == std::wstring::npos) break;
        size_t end;
        if (line[at] == L'"') {
            end = line.find(L'"', at + 1);
            words.push_back(line.substr(at + 1, (end == std::wstring::npos ? line.size() : end) - at - 1));
            at = end == std::wstring::npos ? line.size() : end + 1;
            continue;
        }
        end = line.find_first_of(L" \t", at);
        words.push_back(line.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        at = end == std::wstring::npos ? line.size() : end;
    }
    for (std::wstring& w : words) w = Expanded(w);
    return words;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return false;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    fclose(file);
    return true;
}

int Run(const Args& args, const std::wstring& folder, int depth);

constexpr int kMaxLoadDepth = 8;  // a file that loads itself ends here

int Load(const std::wstring& given, const std::wstring& folder, int depth) {
    const std::wstring path = StateFilePath(given, folder);
    std::string bytes;
    if (depth > kMaxLoadDepth || !ReadWholeFile(path, bytes)) {
        fwprintf(stderr, L"simctl: cannot load %ls\n", path.c_str());
        return 1;
    }
    const std::wstring text = ovel::Widen(bytes);
    int result = 0, number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        const Args words = Words(line);
        if (words.empty() || words[0][0] == L'#') continue;
        if (Run(words, FolderOf(path), depth + 1) != 0) {
            fwprintf(stderr, L"simctl: %ls:%d failed\n", path.c_str(), number);
            result = 1;
        }
    }
    return result;
}

int Run(const Args& a, const std::wstring& folder, int depth) {
    const size_t n = a.size();
    if (n < 1) return Usage();
    const std::wstring& verb = a[0];
    if (verb == L"clear" && n <= 2) return simnb::Clear(n == 2 ? a[1] : L"") ? 0 : 1;
    if (verb == L"load" && n == 2) return Load(a[1], folder, depth);
    if (verb == L"list" && n == 2) {
        for (const auto& name : simnb::ValueNames(a[1])) PrintLine(name);
        return 0;
    }
    if (n < 3) return Usage();
    const wchar_t* component = a[1].c_str();
    const wchar_t* name = a[2].c_str();
    if (verb == L"get" && n == 3) return Get(component, name);
    if (verb == L"lines" && n == 3) {
        for (const auto& l : simnb::GetLines(component, name)) PrintLine(l);
        return 0;
    }
    if (verb == L"del" && n == 3) return simnb::DeleteValue(component, name) ? 0 : 1;
    if (verb == L"append" && n == 4) return simnb::AppendLine(component, name, a[3]) ? 0 : 1;
    if (verb == L"set" && n == 5) return Set(component, name, a[3], a[4]);
    return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    return Run(Args(argv + 1, argv + argc), {}, 0);
}
