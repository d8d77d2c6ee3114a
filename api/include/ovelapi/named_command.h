// Pushing commands by name through the public API. A command that cannot be
// got is skipped: its pushes do nothing and its results read as the value the
// caller names (0 unless said otherwise).
#pragma once

#include <ovelapi/ovelapi.h>

#include <initializer_list>
#include <string>

namespace ovelapi {

class NamedCommand {
public:
    explicit NamedCommand(const wchar_t* name) noexcept : handle_(OVELAPI_GetCommand(name)) {}

    [[nodiscard]] bool Got() const noexcept { return handle_ != 0; }
    NamedCommand& Value(int index, int value) noexcept {
        if (handle_) OVELAPI_SetParamValue(handle_, index, value);
        return *this;
    }
    NamedCommand& Text(int index, const std::wstring& text) noexcept {
        if (handle_) OVELAPI_SetParamString(handle_, index, text.c_str());
        return *this;
    }
    NamedCommand& Push() noexcept {
        if (handle_) OVELAPI_PushCommand(handle_);
        return *this;
    }
    [[nodiscard]] int Result(int index, int missing = 0) const noexcept {
        return handle_ ? OVELAPI_GetResultValue(handle_, index) : missing;
    }

private:
    OVELAPI_HANDLE handle_;
};

// Gets the command and, when it was got, pushes it without parameters.
inline NamedCommand Push(const wchar_t* name) noexcept { return NamedCommand(name).Push(); }

// Gets the command and, when it was got, pushes it with these numbers as its
// parameters from 0 on.
inline NamedCommand Push(const wchar_t* name, std::initializer_list<int> values) noexcept {
    NamedCommand command(name);
    int index = 0;
    for (int value : values) command.Value(index++, value);
    return command.Push();
}

}  // namespace ovelapi
