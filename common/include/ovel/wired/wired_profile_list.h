// The engine's wired profile list text, read into records: what both
// settings windows' wired pages show.
#pragma once

#include <ovel/wired/wired_records.h>

#include <string>
#include <vector>

// One record of the profile list text.
struct WiredProfileEntry {
    ProfileStr Profile{};
    int CurrentUse = 0;
    int Activated = 0;
};

// The records of a profile list text: each ended by "|", ten fields
// separated by "/" (key, name, address, in use, activated, DHCP, mask,
// gateway, first and second DNS). Text after the last "|" is no record;
// missing fields stay empty or 0, fields past the tenth are ignored, and a
// field longer than its place is cut. Numbers are their leading digits
// after any blanks.
std::vector<WiredProfileEntry> ParseWiredProfileList(const std::wstring& text);
