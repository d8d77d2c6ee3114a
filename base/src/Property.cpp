/*
 * Keeps named values of four kinds (int, pointer, narrow text, wide text) in one sorted map and
 * hands them back only as the kind they were stored as. The lower-case setValue and getValue do
 * the work, and getValue reports a miss as false. The upper-case readers turn that false into a
 * PropertyException, while the upper-case writers replace null texts with empty ones and pass the
 * value on. Arrays are not a kind of their own: indexed overloads build an ordinary key such as
 * "size[3]". The map is used without a lock, so threads sharing a Property must be coordinated by
 * the caller.
 */
#include <ovelbase/Property.h>

#include "Library.h"
#include "PropDataType.h"

#include <ovel/text.h>
#include <ovel/trace.h>

#include <windows.h>

#include <map>
#include <vector>

class PropertyMap : public std::map<std::string, std::unique_ptr<PropDataType>> {};

namespace {

// Constructing a std::string from a null pointer is undefined, so null becomes the empty string
// here. A null key therefore addresses the entry with the empty key.
std::string KeyText(const char* key) { return key ? std::string(key) : std::string(); }

// Box and typeName must belong together: the static_cast relies on the name comparison alone to
// know the real class of the box. A missing key and a value of another kind both give null.
template <typename Box>
const Box* FindBox(const PropertyMap& map, const std::string& key, const char* typeName) {
    auto it = map.find(key);
    if (it == map.end() || it->second->GetTypeName() != typeName) return nullptr;
    return static_cast<const Box*>(it->second.get());
}

// The new box replaces the old one whatever its kind, so storing a text under a key that held an
// int makes later int reads fail. Callers build the box before this call, so a failed allocation
// there leaves the old value in place.
void Store(PropertyMap& map, const std::string& key, std::unique_ptr<PropDataType> box) {
    auto it = map.find(key);
    if (it != map.end()) {
        // The cleared box must not stay in the map, because its Get would dereference null; the
        // next line replaces it at once.
        it->second->ClearValue();
        it->second = std::move(box);
    } else {
        map.emplace(key, std::move(box));
    }
}

void Dispose(PropDataType& box) { box.ClearValue(); }

[[noreturn]] void Throw(const char* message, const std::string& key) {
    throw PropertyException(message, key);
}

constexpr char kGetValueText[] = "Property::GetValue(key) Exception";
constexpr char kGetStringText[] = "Property::GetString(key) Exception";
constexpr char kGetPointerText[] = "Property::GetPointer(key) Exception";
constexpr char kGetHandleText[] = "Property::GetHandle(key) Exception";

}  // namespace

// --- text conversion --------------------------------------------------------

void string2wstring(std::wstring& out, const std::string& in) { out = ovel::WidenAnsi(in); }

void wstring2string(std::string& out, const std::wstring& in) { out = ovel::NarrowAnsi(in); }

// --- PropertyException ------------------------------------------------------

namespace {
// Writes to the trace only while the library is started; before that and after shutdown the
// exception is still built, but silently.
void ReportException(const std::string& message) {
    if (!ovelbase::IsLibraryStarted()) return;
    static const wchar_t kBanner[] = L"\n=====================\n";
    std::wstring wide;
    string2wstring(wide, message);
    ovel::Trace(kBanner);
    ovel::Trace(wide.c_str());
    ovel::Trace(kBanner);
}
}  // namespace

// A missing "width" read by GetValue gives "Property::GetValue(key) Exception, Key= width". The
// trace is written on construction, so it appears even if the exception is caught, and copying the
// exception does not repeat it.
PropertyException::PropertyException(const char* message, std::string key)
    : m_message(KeyText(message) + ", Key= " + key) {
    ReportException(m_message);
}

PropertyException::PropertyException(const char* message, std::string key, int index)
    : m_message(KeyText(message) + ", Key= " + key + ", idx= ") {
    m_message += static_cast<char>('0' + index);
    ReportException(m_message);
}

std::string PropertyException::getMessage() const { return m_message; }

std::wstring PropertyException::getMessageW() const {
    std::wstring out;
    string2wstring(out, m_message);
    return out;
}

// --- Property: non-throwing access -------------------------------------------

Property::Property() : m_pMap(std::make_unique<PropertyMap>()) {}

// Pointers and handles held in the map are forgotten, not released.
Property::~Property() { Clear(); }

void Property::setValue(std::string key, int value) {
    Store(*m_pMap, key, std::make_unique<IntPropDataType>(value));
}
// Takes int* as the carrier for any pointer. It is stored as an address and not dereferenced here,
// so the target need not be an int.
void Property::setValue(std::string key, int* value) {
    Store(*m_pMap, key, std::make_unique<IntPtrPropDataType>(value));
}
void Property::setValue(std::string key, std::string value) {
    Store(*m_pMap, key, std::make_unique<StringPropDataType>(std::move(value)));
}
void Property::setValue(std::string key, std::wstring value) {
    Store(*m_pMap, key, std::make_unique<WStringPropDataType>(std::move(value)));
}

// On failure out keeps its former value, so a caller can preload a default and ignore the result.
// The other getValue overloads behave alike.
bool Property::getValue(std::string key, int& out) const {
    auto* box = FindBox<IntPropDataType>(*m_pMap, key, "int");
    if (!box) return false;
    out = box->Get();
    return true;
}
bool Property::getValue(std::string key, int*& out) const {
    auto* box = FindBox<IntPtrPropDataType>(*m_pMap, key, "IntPtr");
    if (!box) return false;
    out = static_cast<int*>(box->Get());
    return true;
}
// Narrow and wide texts are separate kinds with no conversion between them: a value stored with
// SetStringW is not found here.
bool Property::getValue(std::string key, std::string& out) const {
    auto* box = FindBox<StringPropDataType>(*m_pMap, key, "string");
    if (!box) return false;
    out = box->Get();
    return true;
}
bool Property::getValue(std::string key, std::wstring& out) const {
    auto* box = FindBox<WStringPropDataType>(*m_pMap, key, "wstring");
    if (!box) return false;
    out = box->Get();
    return true;
}

int Property::getCount() const { return static_cast<int>(m_pMap->size()); }

// Positions follow the sorted order of the keys, not the order of insertion, so "a[10]" comes
// before "a[2]". Adding or erasing a key can shift the positions behind it.
bool Property::getKey(int index, std::string& out) const {
    if (index < 0 || index >= getCount()) return false;
    auto it = m_pMap->begin();
    // Map iterators advance one step at a time, so visiting all keys by index takes quadratic
    // time.
    std::advance(it, index);
    out = it->first;
    return true;
}

bool Property::getType(int index, std::string& out) const {
    if (index < 0 || index >= getCount()) return false;
    auto it = m_pMap->begin();
    std::advance(it, index);
    out = it->second->GetTypeName();
    return true;
}

bool Property::getType(std::string key, std::string& out) const {
    auto it = m_pMap->find(key);
    if (it == m_pMap->end()) return false;
    out = it->second->GetTypeName();
    return true;
}

// False covers both an absent key and a value of another kind; getType by key tells them apart.
bool Property::IsValidType(std::string key, std::string typeName) const {
    auto it = m_pMap->find(key);
    return it != m_pMap->end() && it->second->GetTypeName() == typeName;
}

// --- throwing readers --------------------------------------------------------

int Property::GetValue(std::string key) const {
    int v = 0;
    // The exception is the same for an absent key and for a value of another kind.
    if (!getValue(key, v)) Throw(kGetValueText, key);
    return v;
}
int Property::GetValue(const char* key) const { return GetValue(KeyText(key)); }
// GetValue("size", 3) reads the plain key "size[3]", so an element can also be reached by passing
// that text as the key.
int Property::GetValue(const char* key, int index) const { return GetValue(GetArrayKey(key, index)); }
int Property::GetValue(std::string key, int index) const { return GetValue(GetArrayKey(key.c_str(), index)); }

std::string Property::GetString(std::string key) const {
    std::string v;
    if (!getValue(key, v)) Throw(kGetStringText, key);
    return v;
}
std::string Property::GetString(const char* key) const { return GetString(KeyText(key)); }
std::string Property::GetString(const char* key, int index) const { return GetString(GetArrayKey(key, index)); }
std::string Property::GetString(std::string key, int index) const {
    return GetString(GetArrayKey(key.c_str(), index));
}

// Shares its exception text with GetString, so the message does not show which of the two readers
// failed.
std::wstring Property::GetStringW(std::string key) const {
    std::wstring v;
    if (!getValue(key, v)) Throw(kGetStringText, key);
    return v;
}
std::wstring Property::GetStringW(const char* key) const { return GetStringW(KeyText(key)); }
std::wstring Property::GetStringW(const char* key, int index) const {
    return GetStringW(GetArrayKey(key, index));
}
std::wstring Property::GetStringW(std::string key, int index) const {
    return GetStringW(GetArrayKey(key.c_str(), index));
}

// A stored null pointer is returned as null without an exception; only a missing or differently
// typed entry throws.
void* Property::GetPointer(std::string key) const {
    int* v = nullptr;
    if (!getValue(key, v)) Throw(kGetPointerText, key);
    return v;
}
void* Property::GetPointer(const char* key) const { return GetPointer(KeyText(key)); }
void* Property::GetPointer(const char* key, int index) const { return GetPointer(GetArrayKey(key, index)); }
void* Property::GetPointer(std::string key, int index) const {
    return GetPointer(GetArrayKey(key.c_str(), index));
}

// Reads the same kind of box as GetPointer and differs only in the exception text, so a value set
// with SetPointer can be read here and the other way round.
void* Property::GetHandle(std::string key) const {
    int* v = nullptr;
    if (!getValue(key, v)) Throw(kGetHandleText, key);
    return v;
}
void* Property::GetHandle(const char* key) const { return GetHandle(KeyText(key)); }
void* Property::GetHandle(const char* key, int index) const { return GetHandle(GetArrayKey(key, index)); }
void* Property::GetHandle(std::string key, int index) const {
    return GetHandle(GetArrayKey(key.c_str(), index));
}

// --- writers -----------------------------------------------------------------

void Property::SetValue(std::string key, int value) { setValue(key, value); }
void Property::SetValue(const char* key, int value) { setValue(KeyText(key), value); }
void Property::SetValue(const char* key, int index, int value) { setValue(GetArrayKey(key, index), value); }
void Property::SetValue(std::string key, int index, int value) {
    setValue(GetArrayKey(key.c_str(), index), value);
}

// A null value is stored as an empty text; it does not erase the key.
void Property::SetString(std::string key, const char* value) { setValue(key, KeyText(value)); }
void Property::SetString(const char* key, const char* value) { setValue(KeyText(key), KeyText(value)); }
void Property::SetString(const char* key, int index, const char* value) {
    setValue(GetArrayKey(key, index), KeyText(value));
}
void Property::SetString(std::string key, int index, const char* value) {
    setValue(GetArrayKey(key.c_str(), index), KeyText(value));
}

namespace {
std::wstring WideText(const wchar_t* value) { return value ? std::wstring(value) : std::wstring(); }
}  // namespace

void Property::SetStringW(std::string key, const wchar_t* value) { setValue(key, WideText(value)); }
void Property::SetStringW(const char* key, const wchar_t* value) { setValue(KeyText(key), WideText(value)); }
void Property::SetStringW(const char* key, int index, const wchar_t* value) {
    setValue(GetArrayKey(key, index), WideText(value));
}
void Property::SetStringW(std::string key, int index, const wchar_t* value) {
    setValue(GetArrayKey(key.c_str(), index), WideText(value));
}

// The cast to int* selects the pointer overload of setValue, since there is none for void*.
void Property::SetPointer(std::string key, void* value) { setValue(key, static_cast<int*>(value)); }
void Property::SetPointer(const char* key, void* value) { setValue(KeyText(key), static_cast<int*>(value)); }
void Property::SetPointer(const char* key, int index, void* value) {
    setValue(GetArrayKey(key, index), static_cast<int*>(value));
}
void Property::SetPointer(std::string key, int index, void* value) {
    setValue(GetArrayKey(key.c_str(), index), static_cast<int*>(value));
}

void Property::SetHandle(std::string key, void* value) { SetPointer(key, value); }
void Property::SetHandle(const char* key, void* value) { SetPointer(key, value); }
void Property::SetHandle(const char* key, int index, void* value) { SetPointer(key, index, value); }
void Property::SetHandle(std::string key, int index, void* value) { SetPointer(key, index, value); }

// --- keys, erasing -----------------------------------------------------------

std::string Property::GetArrayKey(const char* key, int index) {
    std::string narrow;
    wstring2string(narrow, L"[" + std::to_wstring(index) + L"]");
    // The index is written in decimal without padding or range check: ("size", 3) gives "size[3]",
    // and a null key with index 3 gives "[3]".
    return KeyText(key) + narrow;
}

// Values are released first and the entries removed right after, so no emptied box remains
// reachable.
void Property::Clear() {
    for (auto& entry : *m_pMap) Dispose(*entry.second);
    m_pMap->clear();
}

// An absent key is ignored, which lets the range overload run over gaps.
void Property::Erase(std::string key) {
    auto it = m_pMap->find(key);
    if (it == m_pMap->end()) return;
    Dispose(*it->second);
    m_pMap->erase(it);
}

void Property::Erase(std::string key, int index) { Erase(GetArrayKey(key.c_str(), index)); }

// Both ends are included: from 1 to 3 erases elements 1, 2 and 3. If from is greater than to,
// nothing happens. Remaining elements keep their indices and are not moved down.
void Property::Erase(std::string key, int from, int to) {
    for (int i = from; i <= to; ++i) {
        Erase(key, i);
        if (i == to) break;  // to == INT_MAX must not wrap
    }
}
