// The program starter's command line:
//   /FileName:<path>;  /CommandLine:<arguments>;  /Admin
// in any order. A value runs to the first ";" after its switch name; a value
// without its ";" is empty, and so is a switch that does not occur. "/Admin"
// counts only as a switch of its own, never inside a value.
#pragma once

#include <string>
#include <string_view>

namespace runtool {

class RunToolSwitches {
public:
    explicit RunToolSwitches(std::wstring_view command_line);

    // name: L"/FileName:" or L"/CommandLine:".
    [[nodiscard]] std::wstring GetSwitchValue(std::wstring_view name) const;
    [[nodiscard]] bool HasAdminSwitch() const { return admin_; }

private:
    std::wstring file_name_;
    std::wstring command_line_;
    bool admin_ = false;
};

// The folder of a path, up to and including its last backslash; empty when
// it has none.
std::wstring FolderOf(const std::wstring& path);

}  // namespace runtool
