// Parameter readers for command bodies. Command::GetParam throws for a
// number the client did not set (PropertyException, which reports itself on
// the debug output) and for a position or type the description does not have
// (CommandDescException); these readers turn both into a fallback.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/CommandDesc.h>
#include <ovelbase/Property.h>

#include <ovel/text.h>

#include <string>

namespace ovelcmd {

// The parameter at `index` (int, void*, std::string or std::wstring), or
// `fallback` where it cannot be read.
template <typename T>
T ParamOr(const Command& command, int index, T fallback) {
    T value{};
    try {
        command.GetParam(index, value);
    } catch (const PropertyException&) {
        return fallback;
    } catch (const CommandDescException&) {
        return fallback;
    }
    return value;
}

// The text parameter at `index` in either width; empty where it is not set
// (a text of the other width is converted with the ANSI code page).
inline std::wstring TextParam(const Command& command, int index) {
    return ParamOr(command, index, std::wstring());
}
inline std::string NarrowTextParam(const Command& command, int index) {
    return ParamOr(command, index, std::string());
}

// The narrow text widened again, as OVELCMD_GetParamString reads it: a wide
// text loses what the ANSI code page cannot hold.
inline std::wstring AnsiTextParam(const Command& command, int index) {
    return ovel::WidenAnsi(NarrowTextParam(command, index));
}

// The number at `index` where the command cannot run without it: a number
// the client did not set throws, and the engine's run guard traces it.
inline int RequiredParam(const Command& command, int index) {
    int value = 0;
    command.GetParam(index, value);
    return value;
}

}  // namespace ovelcmd
