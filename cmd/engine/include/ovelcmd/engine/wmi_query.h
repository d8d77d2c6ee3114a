// The engine's WMI queries in ROOT\CIMV2: one unit at the platform boundary.
// The engine links the WMI implementation (wmi_query.cpp); a test program
// that defines these three functions itself links its own instead, since the
// linker then never takes this unit from the engine's library.
#pragma once

#include <string>
#include <vector>

namespace ovelcmd::wmi {

enum class Status { Ok, NoLocator, NoConnection, QueryFailed };

// Runs a WQL query (COM is initialised on the calling thread) and collects,
// for every object returned, the first element of an integer array property;
// objects without one are skipped.
Status FirstArrayElements(const wchar_t* query, const wchar_t* property, std::vector<int>& values);
// The same for a text property (of a text array, its first element).
Status TextValues(const wchar_t* query, const wchar_t* property, std::vector<std::wstring>& values);
// The same for an integer property.
Status NumberValues(const wchar_t* query, const wchar_t* property, std::vector<int>& values);

}  // namespace ovelcmd::wmi
