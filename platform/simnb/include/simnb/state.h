// State store of the simulated notebook.
//
// Every stand-in of an outside component (BIOS-interface library, power
// schemes, radios, sensors, tools) keeps its state here, so that every process
// of a test sees and changes the same machine. The store is the registry key
//   HKLM\SOFTWARE\SimulatedNotebook\<instance>\<component>
// in the 64-bit view (32-bit and 64-bit processes share it). <instance> is the
// environment variable SIMNB_INSTANCE, or "Default"; tests running in parallel
// each take an instance of their own and their child processes inherit it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simnb {

// Name of the instance this process works on.
std::wstring Instance();
// Names the instance this process works on from now on (nullptr: "Default")
// and tells the change watchers of every process (simwatch), which look the
// instance up again.
void UseInstance(const wchar_t* name);
// Registry path (below HKLM) of the key that holds every instance.
std::wstring RootKeyPath();
// Registry path (below HKLM) of a component of the current instance.
std::wstring ComponentKeyPath(std::wstring_view component);

std::optional<DWORD> GetDword(std::wstring_view component, std::wstring_view name);
DWORD GetDword(std::wstring_view component, std::wstring_view name, DWORD fallback);
bool SetDword(std::wstring_view component, std::wstring_view name, DWORD value);

std::optional<std::wstring> GetString(std::wstring_view component, std::wstring_view name);
std::wstring GetString(std::wstring_view component, std::wstring_view name, std::wstring_view fallback);
bool SetString(std::wstring_view component, std::wstring_view name, std::wstring_view value);

std::optional<std::vector<BYTE>> GetBinary(std::wstring_view component, std::wstring_view name);
bool SetBinary(std::wstring_view component, std::wstring_view name, const void* data, size_t size);

// Ordered list of text lines (a multi-string value); Append is atomic across
// the processes of one machine.
std::vector<std::wstring> GetLines(std::wstring_view component, std::wstring_view name);
bool AppendLine(std::wstring_view component, std::wstring_view name, std::wstring_view line);
// Replaces the whole list (an empty list removes the value).
bool SetLines(std::wstring_view component, std::wstring_view name, const std::vector<std::wstring>& lines);

bool DeleteValue(std::wstring_view component, std::wstring_view name);
// Removes one component, or the whole instance when component is empty.
bool Clear(std::wstring_view component = {});

// Names of the values of a component, in registry order.
std::vector<std::wstring> ValueNames(std::wstring_view component);

}  // namespace simnb
