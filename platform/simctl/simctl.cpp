// simctl: set and read the simulated notebook's state from the command line.
//
//   simctl get   <component> <name>
//   simctl set   <component> <name> dword|string <value>
//   simctl lines <component> <name>
//   simctl append <component> <name> <line>
//   simctl del   <component> <name>
//   simctl list  <component>
//   simctl clear [component]
//
// Exit code 0 on success, 1 when the value is missing, 2 on bad usage.
#include <simnb/state.h>

#include <ovel/text.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Usage() {
    fwprintf(stderr,
             L"usage: simctl get|lines|del <component> <name>\n"
             L"       simctl set <component> <name> dword|string <value>\n"
             L"       simctl append <component> <name> <line>\n"
             L"       simctl list <component>\n"
             L"       simctl clear [component]\n");
    return 2;
}

void PrintLine(const std::wstring& s) {
    // UTF-8 so that any text survives the trip through a pipe.
    std::string out = ovel::Narrow(s) + '\n';
    fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2) return Usage();
    std::wstring verb = argv[1];
    if (verb == L"clear") {
        return simnb::Clear(argc > 2 ? argv[2] : L"") ? 0 : 1;
    }
    if (verb == L"list" && argc == 3) {
        for (const auto& n : simnb::ValueNames(argv[2])) PrintLine(n);
        return 0;
    }
    if (argc < 4) return Usage();
    const wchar_t* component = argv[2];
    const wchar_t* name = argv[3];
    if (verb == L"get" && argc == 4) {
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
    if (verb == L"lines" && argc == 4) {
        for (const auto& l : simnb::GetLines(component, name)) PrintLine(l);
        return 0;
    }
    if (verb == L"del" && argc == 4) return simnb::DeleteValue(component, name) ? 0 : 1;
    if (verb == L"append" && argc == 5) return simnb::AppendLine(component, name, argv[4]) ? 0 : 1;
    if (verb == L"set" && argc == 6) {
        std::wstring kind = argv[4];
        if (kind == L"dword") {
            wchar_t* end = nullptr;
            unsigned long v = wcstoul(argv[5], &end, 0);
            if (!end || *end) return Usage();
            return simnb::SetDword(component, name, static_cast<DWORD>(v)) ? 0 : 1;
        }
        if (kind == L"string") return simnb::SetString(component, name, argv[5]) ? 0 : 1;
    }
    return Usage();
}
