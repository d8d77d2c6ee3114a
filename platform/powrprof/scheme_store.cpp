/*
 * Holds the power schemes of a simulated notebook as named strings and DWORDs in one state
 * component, where a scheme's values share its GUID text as key prefix. Constructing a StoreAccess
 * waits on a named mutex and seeds the Windows schemes if no scheme list is stored; destroying it
 * releases the mutex, so a read-check-write sequence belongs inside one object's lifetime. The
 * stored list decides which schemes exist, and index reads and writes consult it first. An index
 * that was never written is looked up in a built-in table through the scheme's Base. Saving and
 * restoring defaults copies the scheme data to and from a second component.
 */
#include "scheme_store.h"

#include <simnb/state.h>

#include <cstdio>
#include <cwchar>

namespace powersim {
namespace {

constexpr wchar_t kDefaultsComponent[] = L"PowerSchemeDefaults";

constexpr GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};

// Stands in for a null subgroup in both reads and writes, so passing null or this GUID reaches the
// same stored value.
constexpr GUID kNoSubgroup = {0xfea3413e, 0x7e05, 0x4911, {0x9a, 0x71, 0x70, 0x03, 0x31, 0xf1, 0xc2, 0x94}};
constexpr GUID kVideo = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kSleep = {0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
constexpr GUID kButtons = {0x4f971e89, 0xeebd, 0x4455, {0xa8, 0xde, 0x9e, 0x59, 0x04, 0x0e, 0x73, 0x47}};
constexpr GUID kProcessor = {0x54533251, 0x82be, 0x4824, {0x96, 0xc1, 0x47, 0xb6, 0x0b, 0x74, 0x0d, 0x00}};

// The position of an entry in kDefaultSchemes also selects the column of DefaultSetting::ac and
// dc, so the two tables have to be reordered or extended together.
struct DefaultScheme {
    const GUID* guid;
    const wchar_t* name;
    const wchar_t* description;
};

// In enumeration order; Balanced is active.
constexpr DefaultScheme kDefaultSchemes[] = {
    {&kBalanced, L"Balanced",
     L"Automatically balances performance with energy consumption on capable hardware."},
    {&kHighPerformance, L"High performance", L"Favors performance, but may use more energy."},
    {&kPowerSaver, L"Power saver", L"Saves energy by reducing your computer's performance where possible."},
};

// One setting's built-in indexes, with one column per entry of kDefaultSchemes. For "sleep after",
// ac is {1800, 0, 900}: Balanced sleeps after 30 minutes on mains, High performance never, Power
// saver after 15 minutes.
struct DefaultSetting {
    const GUID* subgroup;
    GUID setting;
    DWORD ac[3];  // Balanced, High performance, Power saver
    DWORD dc[3];
};

// ReadIndex consults this table when nothing is stored. A subgroup and setting pair that is absent
// here reads as ERROR_FILE_NOT_FOUND until it is written.
constexpr DefaultSetting kDefaultSettings[] = {
    // Turn off display after, dim display after (seconds), brightness, dimmed
    // brightness (percent), adaptive brightness.
    {&kVideo, {0x3c0bc021, 0xc8a8, 0x4e07, {0xa9, 0x73, 0x6b, 0x14, 0xcb, 0xcb, 0x2b, 0x7e}}, {600, 900, 300}, {300, 600, 120}},
    {&kVideo, {0x17aaa29b, 0x8b43, 0x4b94, {0xaa, 0xfe, 0x35, 0xf6, 0x4d, 0xaa, 0xf1, 0xee}}, {300, 600, 120}, {120, 300, 60}},
    {&kVideo, {0xaded5e82, 0xb909, 0x4619, {0x99, 0x49, 0xf5, 0xd7, 0x1d, 0xac, 0x0b, 0xcb}}, {100, 100, 40}, {40, 75, 40}},
    {&kVideo, {0xf1fbfde2, 0xa960, 0x4165, {0x9f, 0x88, 0x50, 0x66, 0x79, 0x11, 0xce, 0x96}}, {50, 50, 50}, {50, 50, 50}},
    {&kVideo, {0xfbd9aa66, 0x9553, 0x4097, {0xba, 0x44, 0xed, 0x6e, 0x9d, 0x65, 0xea, 0xb8}}, {1, 1, 1}, {1, 1, 1}},
    // Sleep after, hibernate after (seconds, 0 never), allow hybrid sleep.
    {&kSleep, {0x29f6c1db, 0x86da, 0x48c5, {0x9f, 0xdb, 0xf2, 0xb6, 0x7b, 0x1f, 0x44, 0xda}}, {1800, 0, 900}, {900, 1800, 600}},
    {&kSleep, {0x9d7815a6, 0x7ee4, 0x497e, {0x88, 0x88, 0x51, 0x5a, 0x05, 0xf0, 0x23, 0x64}}, {64800, 0, 64800}, {64800, 64800, 64800}},
    {&kSleep, {0x94ac6d29, 0x73ce, 0x41a6, {0x80, 0x9f, 0x63, 0x63, 0xba, 0x21, 0xb4, 0x7e}}, {0, 0, 0}, {0, 0, 0}},
    // Power button, sleep button, lid close (1 sleep).
    {&kButtons, {0x7648efa3, 0xdd9c, 0x4e3e, {0xb5, 0x66, 0x50, 0xf9, 0x29, 0x38, 0x62, 0x80}}, {1, 1, 1}, {1, 1, 1}},
    {&kButtons, {0x96996bc0, 0xad50, 0x47ec, {0x92, 0x3b, 0x6f, 0x41, 0x87, 0x4d, 0xd9, 0xeb}}, {1, 1, 1}, {1, 1, 1}},
    {&kButtons, {0x5ca83367, 0x6e45, 0x459f, {0xa2, 0x7b, 0x47, 0x6b, 0x1d, 0x01, 0xc9, 0x36}}, {1, 1, 1}, {1, 1, 1}},
    // Require a password on wake-up.
    {&kNoSubgroup, {0x0e796bdb, 0x100d, 0x47d6, {0xa2, 0xd5, 0xf7, 0xd2, 0xda, 0xa5, 0x1f, 0x51}}, {1, 1, 1}, {1, 1, 1}},
    // Maximum processor state (percent).
    {&kProcessor, {0xbc5038f7, 0x23e0, 0x4960, {0x96, 0xda, 0x33, 0xab, 0xaf, 0x59, 0x35, 0xec}}, {100, 100, 100}, {100, 100, 100}},
};

std::wstring SchemeKey(const GUID& scheme, const wchar_t* item) { return GuidText(scheme) + L"/" + item; }

// Builds the full key of one index. AC and DC get separate keys, so writing one side leaves the
// other on its built-in value.
std::wstring ValueKey(const GUID& scheme, const GUID& subgroup, const GUID& setting, bool ac) {
    return GuidText(scheme) + L"/" + GuidText(subgroup) + L"/" + GuidText(setting) + (ac ? L"/AC" : L"/DC");
}

// Values that make up the scheme data (as opposed to capabilities, failures
// and the call record).
bool IsSchemeData(const std::wstring& name) { return name == L"Schemes" || name == L"Active" || name.rfind(L"{", 0) == 0; }

// Makes the scheme data of one component match another's. The target is cleared first, otherwise
// schemes or indexes that exist only there would survive the copy. Injected failures, capabilities
// and the call record stay untouched on both sides.
void CopySchemeData(const wchar_t* from, const wchar_t* to) {
    for (const auto& name : simnb::ValueNames(to))
        if (IsSchemeData(name)) simnb::DeleteValue(to, name);
    for (const auto& name : simnb::ValueNames(from)) {
        if (!IsSchemeData(name)) continue;
        // The type has to be carried over, since ReadIndex looks for a DWORD and names are
        // strings. A value counts as a string only when GetDword yields nothing.
        if (auto d = simnb::GetDword(from, name)) simnb::SetDword(to, name, *d);
        else if (auto s = simnb::GetString(from, name)) simnb::SetString(to, name, *s);
    }
}

// Joins the GUIDs with ';' and no trailing separator, the form Schemes() splits again. Vector
// order becomes enumeration order, and an empty vector stores an empty string.
void WriteSchemeList(const std::vector<GUID>& schemes) {
    std::wstring list;
    for (const auto& g : schemes) {
        if (!list.empty()) list += L';';
        list += GuidText(g);
    }
    simnb::SetString(kComponent, L"Schemes", list);
}

// Stores names, descriptions, the list and the active scheme, but no indexes: those come from
// kDefaultSettings through Base, which for a Windows scheme is its own GUID. An index already
// stored is not reset here.
void SeedWindowsDefaults() {
    std::vector<GUID> schemes;
    for (const auto& s : kDefaultSchemes) {
        schemes.push_back(*s.guid);
        simnb::SetString(kComponent, SchemeKey(*s.guid, L"Name"), s.name);
        simnb::SetString(kComponent, SchemeKey(*s.guid, L"Description"), s.description);
        simnb::SetString(kComponent, SchemeKey(*s.guid, L"Base"), GuidText(*s.guid));
    }
    WriteSchemeList(schemes);
    simnb::SetString(kComponent, L"Active", GuidText(kBalanced));
}

}  // namespace

// The result is both key and stored value, and keys are matched as text, so the lower-case,
// zero-padded form must not change. It takes 38 characters plus the terminator, which fits the
// buffer of 40.
std::wstring GuidText(const GUID& g) {
    wchar_t text[40];
    swprintf(text, std::size(text), L"{%08lx-%04hx-%04hx-%02x%02x-%02x%02x%02x%02x%02x%02x}",
             static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
             g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::optional<GUID> ParseGuid(const std::wstring& text) {
    unsigned long d1 = 0;
    unsigned int d2 = 0, d3 = 0, b[8] = {};
    wchar_t end = 0;
    // The last conversion reads the closing brace as a character, because swscanf's count would
    // not reveal a mismatch in a trailing literal. A full match is 12 conversions: three leading
    // groups, eight bytes and the brace.
    if (swscanf(text.c_str(), L"{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%lc", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                &b[3], &b[4], &b[5], &b[6], &b[7], &end) != 12 || end != L'}')
        return std::nullopt;
    GUID g{static_cast<DWORD>(d1), static_cast<WORD>(d2), static_cast<WORD>(d3), {}};
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b[i]);
    return g;
}

// The mutex is named so that separate processes contend for the same one. Win32 mutexes are owned
// by a thread and may be taken again by it, so nested StoreAccess objects on one thread do not
// block each other.
StoreAccess::StoreAccess() : mutex_(::CreateMutexW(nullptr, FALSE, L"SimulatedNotebookPowerSchemesLock")) {
    if (mutex_) ::WaitForSingleObject(mutex_, 10000);
    // Checked after the wait, so a process that waited while another one seeded finds the list and
    // keeps it.
    if (!simnb::GetString(kComponent, L"Schemes")) SeedWindowsDefaults();
}

StoreAccess::~StoreAccess() {
    if (mutex_) {
        ::ReleaseMutex(mutex_);
        ::CloseHandle(mutex_);
    }
}

// Splits the stored list afresh on each call, so a change made by another process is seen. Entries
// that do not parse are skipped, and a missing or empty list gives an empty vector.
std::vector<GUID> StoreAccess::Schemes() const {
    std::vector<GUID> schemes;
    std::wstring list = simnb::GetString(kComponent, L"Schemes", L"");
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find(L';', pos);
        if (end == std::wstring::npos) end = list.size();
        if (auto g = ParseGuid(list.substr(pos, end - pos))) schemes.push_back(*g);
        // Steps over the separator. With two GUIDs of 38 characters, pos goes 0, 39, 78, and 78 is
        // past the length of 77, which ends the loop.
        pos = end + 1;
    }
    return schemes;
}

bool StoreAccess::Exists(const GUID& scheme) const {
    for (const auto& g : Schemes())
        if (IsEqualGUID(g, scheme)) return true;
    return false;
}

// Empty when nothing is stored or the text is no GUID. The result is not compared with the scheme
// list.
std::optional<GUID> StoreAccess::Active() const {
    auto text = simnb::GetString(kComponent, L"Active");
    return text ? ParseGuid(*text) : std::nullopt;
}

// Stores the GUID without checking that the scheme exists; that check is up to the caller.
void StoreAccess::SetActive(const GUID& scheme) { simnb::SetString(kComponent, L"Active", GuidText(scheme)); }

// Tries the stored index first, then the table column of the scheme's Base. On failure *value is
// left as it was.
DWORD StoreAccess::ReadIndex(const GUID& scheme, const GUID* subgroup, const GUID& setting, bool ac,
                             DWORD* value) const {
    if (!Exists(scheme)) return ERROR_FILE_NOT_FOUND;
    const GUID& sub = subgroup ? *subgroup : kNoSubgroup;
    if (auto stored = simnb::GetDword(kComponent, ValueKey(scheme, sub, setting, ac))) {
        *value = *stored;
        return ERROR_SUCCESS;
    }
    // A scheme without a stored Base reads as Balanced. A copy of Power saver carries Power
    // saver's Base, so its unwritten display timeout on battery comes from column 2: 120 seconds.
    auto base = ParseGuid(simnb::GetString(kComponent, SchemeKey(scheme, L"Base"), GuidText(kBalanced)));
    for (size_t i = 0; i < std::size(kDefaultSchemes); ++i) {
        if (!base || !IsEqualGUID(*base, *kDefaultSchemes[i].guid)) continue;
        for (const auto& d : kDefaultSettings) {
            if (IsEqualGUID(*d.subgroup, sub) && IsEqualGUID(d.setting, setting)) {
                *value = ac ? d.ac[i] : d.dc[i];
                return ERROR_SUCCESS;
            }
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

// Accepts any setting GUID, even one missing from the built-in table, which makes it readable from
// then on. Only the scheme has to exist.
DWORD StoreAccess::WriteIndex(const GUID& scheme, const GUID* subgroup, const GUID& setting, bool ac, DWORD value) {
    if (!Exists(scheme)) return ERROR_FILE_NOT_FOUND;
    simnb::SetDword(kComponent, ValueKey(scheme, subgroup ? *subgroup : kNoSubgroup, setting, ac), value);
    return ERROR_SUCCESS;
}

std::wstring StoreAccess::Name(const GUID& scheme) const {
    return simnb::GetString(kComponent, SchemeKey(scheme, L"Name"), L"");
}

std::wstring StoreAccess::Description(const GUID& scheme) const {
    return simnb::GetString(kComponent, SchemeKey(scheme, L"Description"), L"");
}

void StoreAccess::SetName(const GUID& scheme, const std::wstring& name) {
    simnb::SetString(kComponent, SchemeKey(scheme, L"Name"), name);
}

void StoreAccess::SetDescription(const GUID& scheme, const std::wstring& description) {
    simnb::SetString(kComponent, SchemeKey(scheme, L"Description"), description);
}

// Expects source to exist and copy to be a new GUID, as neither is checked here. Base is copied
// with the other values, so indexes never written in source read the same in the copy.
void StoreAccess::DuplicateScheme(const GUID& source, const GUID& copy) {
    std::vector<GUID> schemes = Schemes();
    schemes.push_back(copy);
    const std::wstring from = GuidText(source) + L"/";
    const std::wstring to = GuidText(copy) + L"/";
    for (const auto& name : simnb::ValueNames(kComponent)) {
        if (name.rfind(from, 0) != 0) continue;
        // Swaps the scheme prefix and keeps the rest of the key, such as "Name" or a subgroup,
        // setting and side.
        const std::wstring target = to + name.substr(from.size());
        if (auto d = simnb::GetDword(kComponent, name)) simnb::SetDword(kComponent, target, *d);
        else if (auto s = simnb::GetString(kComponent, name)) simnb::SetString(kComponent, target, *s);
    }
    WriteSchemeList(schemes);
}

// Appends without looking for a duplicate, so the caller must have ruled one out. No indexes are
// stored; Base points them at Balanced.
void StoreAccess::AddScheme(const GUID& scheme, const std::wstring& name) {
    std::vector<GUID> schemes = Schemes();
    schemes.push_back(scheme);
    simnb::SetString(kComponent, SchemeKey(scheme, L"Name"), name);
    simnb::SetString(kComponent, SchemeKey(scheme, L"Description"), L"");
    simnb::SetString(kComponent, SchemeKey(scheme, L"Base"), GuidText(kBalanced));
    WriteSchemeList(schemes);
}

// Does not look at Active, so keeping the active scheme from being deleted is the caller's task.
void StoreAccess::DeleteScheme(const GUID& scheme) {
    std::vector<GUID> schemes;
    for (const auto& g : Schemes())
        if (!IsEqualGUID(g, scheme)) schemes.push_back(g);
    WriteSchemeList(schemes);
    // The values must go along with the list entry: AddScheme writes no indexes, so a later scheme
    // with the same GUID would otherwise pick up the old ones.
    std::wstring prefix = GuidText(scheme) + L"/";
    for (const auto& name : simnb::ValueNames(kComponent))
        if (name.rfind(prefix, 0) == 0) simnb::DeleteValue(kComponent, name);
}

// Replaces an earlier saved set completely, the active scheme included.
void StoreAccess::SaveAsDefaults() { CopySchemeData(kComponent, kDefaultsComponent); }

void StoreAccess::RestoreDefaults() {
    // A stored list in the defaults component is the sign that a set was saved.
    if (simnb::GetString(kDefaultsComponent, L"Schemes")) {
        CopySchemeData(kDefaultsComponent, kComponent);
        return;
    }
    // Seeding writes no indexes, so any left behind would keep hiding the built-in values.
    for (const auto& name : simnb::ValueNames(kComponent))
        if (IsSchemeData(name)) simnb::DeleteValue(kComponent, name);
    SeedWindowsDefaults();
}

void RecordCall(const std::wstring& line) { simnb::AppendLine(kComponent, L"Calls", line); }

// Takes no lock and seeds nothing. For "PowerWriteDCValueIndex" it reads the value
// "Fail.PowerWriteDCValueIndex".
DWORD InjectedFailure(const wchar_t* function) {
    return simnb::GetDword(kComponent, std::wstring(L"Fail.") + function, 0);
}

}  // namespace powersim
