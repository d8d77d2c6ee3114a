// Pushing commands by name through the public API. A command that cannot be
// got is skipped: its pushes do nothing and its results read as the value the
// caller names (0 unless said otherwise) or as an empty text.
#pragma once

#include <ovelapi/ovelapi.h>

#include <cwchar>
#include <initializer_list>
#include <string>

namespace ovelapi {

// The transport's reply mapping is 64 KiB: no result text is longer.
constexpr int kResultTextCapacity = 65536;

// Reads result `index` of the command as a text through a buffer of
// `capacity` characters, its end included. False when the read gave nothing
// or there is no command (the text is empty then).
inline bool ReadResultText(OVELAPI_HANDLE command, int index, std::wstring& text,
                           int capacity = kResultTextCapacity) {
    text.clear();
    if (!command || capacity <= 0) return false;
    text.assign(static_cast<size_t>(capacity), L'\0');
    const int read = OVELAPI_GetResultString(command, index, text.data(), capacity);
    text.resize(std::wcslen(text.c_str()));
    return read != 0;
}

// Result `index` of the command as a text; empty without a command.
inline std::wstring ReadResultText(OVELAPI_HANDLE command, int index, int capacity = kResultTextCapacity) {
    std::wstring text;
    ReadResultText(command, index, text, capacity);
    return text;
}

// One parameter of PushWith: a number or a text. A text is the caller's, so
// a parameter lives for the call it is given to only.
class Param {
public:
    Param(int value) noexcept : value_(value) {}
    Param(const wchar_t* text) noexcept : text_(text ? text : L"") {}
    Param(const std::wstring& text) noexcept : text_(text.c_str()) {}

    void SetOn(OVELAPI_HANDLE command, int index) const noexcept {
        if (text_)
            OVELAPI_SetParamString(command, index, text_);
        else
            OVELAPI_SetParamValue(command, index, value_);
    }

private:
    int value_ = 0;
    const wchar_t* text_ = nullptr;
};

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
    NamedCommand& Set(int index, const Param& param) noexcept {
        if (handle_) param.SetOn(handle_, index);
        return *this;
    }
    NamedCommand& Push() noexcept {
        if (handle_) OVELAPI_PushCommand(handle_);
        return *this;
    }
    [[nodiscard]] int Result(int index, int missing = 0) const noexcept {
        return handle_ ? OVELAPI_GetResultValue(handle_, index) : missing;
    }
    // Result `index` as a text; empty when the command was not got.
    [[nodiscard]] std::wstring ResultText(int index, int capacity = kResultTextCapacity) const {
        return ReadResultText(handle_, index, capacity);
    }
    // Result `index` as a text into `text`; false when the read gave nothing
    // or the command was not got.
    bool ResultText(int index, std::wstring& text) const { return ReadResultText(handle_, index, text); }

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

// Gets the command and, when it was got, pushes it with these numbers and
// texts as its parameters from 0 on, e.g. PushWith(name, {mode, userName}).
inline NamedCommand PushWith(const wchar_t* name, std::initializer_list<Param> params) noexcept {
    NamedCommand command(name);
    int index = 0;
    for (const Param& param : params) command.Set(index++, param);
    return command.Push();
}

// Gets the command, pushes it without parameters and reads result `index`
// as a text; empty when the command was not got.
inline std::wstring TextOf(const wchar_t* name, int index = 0) { return Push(name).ResultText(index); }

}  // namespace ovelapi
