// What the simulated notebook answers of WMI, from its component "Wmi",
// the same state the test seams of the engine read (tests/doubles/seams):
//
//   Status               DWORD: 1 no locator is created, 2 ConnectServer
//                        fails, 3 every query fails (0)
//
// ROOT\CIMV2: a query's objects come from the values named after its source,
// the query's text after "FROM" (a WHERE clause included, as written):
//   <source>.<Property>  lines, one per object: the property's value, text
//                        or decimal; for an array property, its one element
//                        (ChassisTypes, OEMStringArray)
// A query whose source has no such value is not the notebook's: it goes on
// to Wine's own provider (the build machine's answer).
//
// ROOT\WMI, the monitor brightness classes (as wmi_brightness.h lists the
// values): one WmiMonitorBrightness and one WmiMonitorBrightnessMethods
// instance while WmiMonitorBrightness is non-zero, with CurrentBrightness,
// Levels and Level; WmiSetBrightness fails while WmiSetBrightnessFails is
// non-zero, else appends its Brightness to the lines WmiSetBrightness and
// stores it as CurrentBrightness.
#pragma once

#include "sim_object.h"

#include <optional>
#include <string>

namespace wbemsim {

enum class Step { Locator = 1, Connect = 2, Query = 3 };
// True when the notebook makes this step fail.
[[nodiscard]] bool Fails(Step step);

enum class Space { Cimv2, Wmi, Other };
// ROOT\CIMV2 and ROOT\WMI in any of their spellings (\\.\root\cimv2, //./root/wmi).
[[nodiscard]] Space SpaceOf(const wchar_t* path);

// The objects of a WQL query that the notebook answers; none when the query
// is not the notebook's.
[[nodiscard]] std::optional<Objects> QueryObjects(Space space, const std::wstring& wql);
// A class object the notebook knows (with its methods); null for any other.
[[nodiscard]] ovel::ComPtr<IWbemClassObject> ClassObject(Space space, const std::wstring& path);
// Whether a method call on this object path is the notebook's to answer.
[[nodiscard]] bool OwnsMethod(Space space, const std::wstring& path);
// Runs the method; the WBEM result.
HRESULT ExecMethod(const std::wstring& method, IWbemClassObject* input, IWbemClassObject** output);

}  // namespace wbemsim
