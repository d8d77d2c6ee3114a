/*
 * Parses the switch line in one pass from left to right, made by the constructor; GetSwitchValue
 * only hands out what that pass stored. At each position a value switch is tried first and its
 * whole value is jumped over, which is why nothing inside a value is read as a switch. Text that
 * starts no switch is passed one character at a time and ignored.
 */
#include "run_tool_switches.h"

namespace runtool {

namespace {

constexpr std::wstring_view kFileName = L"/FileName:";
constexpr std::wstring_view kCommandLine = L"/CommandLine:";
constexpr std::wstring_view kAdmin = L"/Admin";

bool IsSeparator(wchar_t c) { return c == L' ' || c == L'\t' || c == L';'; }

}  // namespace

RunToolSwitches::RunToolSwitches(std::wstring_view text) {
    bool have_file = false, have_args = false;
    size_t pos = 0;
    while (pos < text.size()) {
        std::wstring_view rest = text.substr(pos);
        bool is_file = rest.substr(0, kFileName.size()) == kFileName;
        bool is_args = !is_file && rest.substr(0, kCommandLine.size()) == kCommandLine;
        if (is_file || is_args) {
            size_t start = pos + (is_file ? kFileName.size() : kCommandLine.size());
            size_t end = text.find(L';', start);
            std::wstring value = end == std::wstring_view::npos ? std::wstring() : std::wstring(text.substr(start, end - start));
            bool& have = is_file ? have_file : have_args;
            // The first occurrence counts even when its value is empty: "/FileName:;
            // /FileName:b.exe;" leaves the file name empty.
            if (!have) (is_file ? file_name_ : command_line_) = value;
            have = true;
            // A value without its ";" takes the rest of the line with it.
            pos = end == std::wstring_view::npos ? text.size() : end + 1;
            continue;
        }
        // Both neighbours are checked: in "/Administrator" an "i" follows, so the flag stays
        // false.
        if (rest.substr(0, kAdmin.size()) == kAdmin && (pos == 0 || IsSeparator(text[pos - 1])) &&
            (rest.size() == kAdmin.size() || IsSeparator(rest[kAdmin.size()]))) {
            admin_ = true;
            pos += kAdmin.size();
            continue;
        }
        ++pos;
    }
}

std::wstring RunToolSwitches::GetSwitchValue(std::wstring_view name) const {
    if (name == kFileName) return file_name_;
    if (name == kCommandLine) return command_line_;
    return {};
}

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace runtool
