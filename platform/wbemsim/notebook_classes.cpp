/*
 * Answers WMI queries, class lookups and method calls from values kept in the simulated notebook's
 * state. QueryObjects picks a namespace: for CIMV2 the text after FROM selects stored columns that
 * are turned into rows, while for WMI one panel instance is built from brightness settings. Both
 * paths create SimObject instances and fill them with variants that ValueOf makes from text.
 * ExecMethod writes the brightness back to the same state, so a later query reports the new level.
 * Objects are built afresh on each request and nothing is cached here.
 */
#include "notebook_classes.h"

#include <simnb/state.h>

#include <ovel/text.h>

#include <oleauto.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace wbemsim {

namespace {

constexpr wchar_t kComponent[] = L"Wmi";
constexpr wchar_t kBrightnessClass[] = L"WmiMonitorBrightness";
constexpr wchar_t kMethodsClass[] = L"WmiMonitorBrightnessMethods";
constexpr wchar_t kSetBrightness[] = L"WmiSetBrightness";
constexpr wchar_t kPanelInstance[] = L"DISPLAY\\SIMPANEL\\4&1a2b3c4d&0&UID265988_0";
constexpr DWORD kFullBrightness = 100;

// CIM types of the properties the suite reads; any other is text.
struct KnownType {
    const wchar_t* className;
    const wchar_t* property;
    CIMTYPE type;
};
// Names are matched without regard to case. The array flag makes ValueOf wrap the value, so
// ChassisTypes "10" becomes an array holding the one number 10.
constexpr KnownType kKnownTypes[] = {
    {L"Win32_SystemEnclosure", L"ChassisTypes", CIM_UINT16 | CIM_FLAG_ARRAY},
    {L"Win32_ComputerSystem", L"OEMStringArray", CIM_STRING | CIM_FLAG_ARRAY},
    {L"Win32_Processor", L"NumberOfLogicalProcessors", CIM_UINT32},
};

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& start) {
    // The size test comes first so that a text shorter than the prefix is rejected instead of
    // being compared in part.
    return text.size() >= start.size() && ovel::EqualsNoCase(std::wstring_view(text).substr(0, start.size()), start);
}

std::wstring Trimmed(const std::wstring& text) {
    const size_t from = text.find_first_not_of(L" \t\r\n");
    if (from == std::wstring::npos) return {};
    return text.substr(from, text.find_last_not_of(L" \t\r\n") - from + 1);
}

// "SELECT * FROM Win32_PNPEntity WHERE ..." -> "Win32_PNPEntity WHERE ...".
std::wstring QuerySource(const std::wstring& wql) {
    // Lowering works character by character and keeps the length, so a position found in the copy
    // is valid in the original, from which the result is cut with its case intact.
    const std::wstring lower = Lower(wql);
    size_t at = lower.find(L"from");
    while (at != std::wstring::npos) {
        // FROM counts only as a separate word with white space around it, so a property such as
        // "ValidFrom" or "FromDate" is passed over. A FROM at the very end has no source after it
        // and does not count either.
        const bool before = at == 0 || std::iswspace(lower[at - 1]);
        const bool after = at + 4 < lower.size() && std::iswspace(lower[at + 4]);
        if (before && after) return Trimmed(wql.substr(at + 4));
        at = lower.find(L"from", at + 1);
    }
    return {};
}

std::wstring FirstWord(const std::wstring& text) { return text.substr(0, text.find_first_of(L" \t")); }

CIMTYPE TypeOf(const std::wstring& className, const std::wstring& property) {
    for (const KnownType& known : kKnownTypes)
        if (ovel::EqualsNoCase(className, known.className) && ovel::EqualsNoCase(property, known.property))
            return known.type;
    return CIM_STRING;
}

// One element (or the whole value) of a property from its text.
void ScalarOf(CIMTYPE type, const std::wstring& text, VARIANT& out) {
    ::VariantInit(&out);
    switch (type & ~CIM_FLAG_ARRAY) {
        case CIM_UINT8:
            V_VT(&out) = VT_UI1;
            // Text that does not start with a number gives 0, and the cast keeps the low byte:
            // "300" becomes 44.
            V_UI1(&out) = static_cast<BYTE>(std::wcstoul(text.c_str(), nullptr, 10));
            break;
        case CIM_UINT16:
        case CIM_UINT32:
        case CIM_SINT32:
            // WMI hands these out as VT_I4.
            V_VT(&out) = VT_I4;
            // The 32 bits are kept and the sign is reinterpreted, so "4294967295" comes out as -1.
            V_I4(&out) = static_cast<LONG>(std::wcstoul(text.c_str(), nullptr, 10));
            break;
        default:
            V_VT(&out) = VT_BSTR;
            V_BSTR(&out) = ::SysAllocString(text.c_str());
            break;
    }
}

ovel::Variant ValueOf(CIMTYPE type, const std::wstring& text) {
    ovel::Variant value;
    VARIANT scalar;
    ScalarOf(type, text, scalar);
    // For a plain value the bits of the variant move into the result, which now owns any BSTR. The
    // scalar must therefore not be cleared on this path, unlike on the array path below.
    if (!(type & CIM_FLAG_ARRAY)) {
        *value.get() = scalar;  // taken over
        return value;
    }
    // An array property gets exactly one element, the whole text. If the array cannot be created,
    // the value is returned as it was constructed.
    SAFEARRAY* array = ::SafeArrayCreateVector(V_VT(&scalar), 0, 1);
    LONG first = 0;
    if (array) {
        // SafeArrayPutElement expects the BSTR itself for strings but the address of the data for
        // numbers, hence the separate cases. It copies the string, so the scalar is still cleared
        // afterwards.
        void* element = V_VT(&scalar) == VT_BSTR ? static_cast<void*>(V_BSTR(&scalar)) : &V_I4(&scalar);
        if (V_VT(&scalar) == VT_UI1) element = &V_UI1(&scalar);
        ::SafeArrayPutElement(array, &first, element);  // copies the element
        V_VT(value.get()) = VT_ARRAY | V_VT(&scalar);
        V_ARRAY(value.get()) = array;
    }
    ::VariantClear(&scalar);
    return value;
}

std::wstring ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // On success size holds the length without the terminator. On failure the name falls back to
    // ".", the WMI notation for the local machine.
    return ::GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring(L".");
}

ovel::ComPtr<IWbemClassObject> NewObject(const std::wstring& className, const std::wstring& space,
                                         const std::wstring& relative,
                                         SimObject::Genus genus = SimObject::Genus::Instance) {
    auto* object = new SimObject(className, genus);
    object->SetPath(ComputerName(), space, relative);
    return Adopt<IWbemClassObject>(object);
}

// The downcast holds because the objects passed here come from NewObject, which creates a
// SimObject.
SimObject& Sim(const ovel::ComPtr<IWbemClassObject>& object) { return *static_cast<SimObject*>(object.get()); }

// ---- ROOT\CIMV2 ----

struct Column {
    std::wstring property;
    std::vector<std::wstring> lines;
};

std::vector<Column> ColumnsOf(const std::wstring& source) {
    // The whole source, WHERE clause included, is part of the stored name, so a filter is matched
    // as text and not evaluated. For the source "Win32_Processor" the value "Win32_Processor.Name"
    // supplies the property "Name".
    const std::wstring prefix = source + L".";
    std::vector<Column> columns;
    for (const std::wstring& name : simnb::ValueNames(kComponent))
        if (name.size() > prefix.size() && StartsWithNoCase(name, prefix))
            columns.push_back({name.substr(prefix.size()), simnb::GetLines(kComponent, name)});
    return columns;
}

std::optional<Objects> Cimv2Objects(const std::wstring& wql) {
    const std::wstring source = QuerySource(wql);
    if (source.empty()) return std::nullopt;
    const std::vector<Column> columns = ColumnsOf(source);
    // No stored column means the query is unknown and gives nullopt. Columns that exist but hold
    // no lines give an empty list instead, a valid query without results.
    if (columns.empty()) return std::nullopt;
    size_t count = 0;
    for (const Column& c : columns) count = std::max(count, c.lines.size());
    const std::wstring className = FirstWord(source);
    Objects objects;
    for (size_t i = 0; i < count; ++i) {
        auto object = NewObject(className, L"root\\cimv2", className + L".Index=" + std::to_wstring(i));
        for (const Column& c : columns) {
            // Line i of each column belongs to object i, and the longest column sets the number of
            // objects. With two lines for Name and one for DeviceID, the second object has a Name
            // but no DeviceID.
            if (i >= c.lines.size()) continue;
            const CIMTYPE type = TypeOf(className, c.property);
            Sim(object).Set(c.property, type, *ValueOf(type, c.lines[i]).get());
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

// ---- ROOT\WMI: the monitor brightness classes ----

bool BrightnessSupported() { return simnb::GetDword(kComponent, kBrightnessClass, 0) != 0; }

std::wstring InstancePath(const wchar_t* className) {
    std::wstring escaped;
    // Backslashes are doubled because the key is a quoted string in a WMI path: DISPLAY\SIMPANEL
    // is written DISPLAY\\SIMPANEL.
    for (const wchar_t* c = kPanelInstance; *c; ++c) escaped += *c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, *c);
    return std::wstring(className) + L".InstanceName=\"" + escaped + L"\"";
}

void SetNumber(SimObject& object, const wchar_t* name, CIMTYPE type, DWORD number) {
    // Goes through text so that ValueOf picks the variant type that fits the CIM type: 70 as
    // CIM_UINT8 is stored as VT_UI1.
    object.Set(name, type, *ValueOf(type, std::to_wstring(number)).get());
}

void SetInstanceKeys(SimObject& object) {
    object.Set(L"InstanceName", CIM_STRING, *ValueOf(CIM_STRING, kPanelInstance).get());
    ovel::Variant active;
    V_VT(active.get()) = VT_BOOL;
    V_BOOL(active.get()) = VARIANT_TRUE;
    object.Set(L"Active", CIM_BOOLEAN, *active.get());
}

void SetLevels(SimObject& object) {
    std::vector<BYTE> levels;
    if (auto data = simnb::GetBinary(kComponent, L"Level")) levels = *data;
    ovel::Variant value;
    // Without stored data the property is still an array, with zero elements. The bytes are
    // independent of the "Levels" number, which is read from its own value.
    SAFEARRAY* array = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(levels.size()));
    if (array && !levels.empty()) {
        void* bytes = nullptr;
        if (SUCCEEDED(::SafeArrayAccessData(array, &bytes))) {
            std::copy(levels.begin(), levels.end(), static_cast<BYTE*>(bytes));
            ::SafeArrayUnaccessData(array);
        }
    }
    if (array) {
        V_VT(value.get()) = VT_ARRAY | VT_UI1;
        V_ARRAY(value.get()) = array;
    }
    object.Set(L"Level", CIM_UINT8 | CIM_FLAG_ARRAY, *value.get());
}

ovel::ComPtr<IWbemClassObject> BrightnessInstance() {
    auto object = NewObject(kBrightnessClass, L"root\\wmi", InstancePath(kBrightnessClass));
    SetInstanceKeys(Sim(object));
    SetNumber(Sim(object), L"CurrentBrightness", CIM_UINT8,
              simnb::GetDword(kComponent, L"CurrentBrightness", kFullBrightness));
    SetNumber(Sim(object), L"Levels", CIM_UINT32, simnb::GetDword(kComponent, L"Levels", 0));
    SetLevels(Sim(object));
    return object;
}

ovel::ComPtr<IWbemClassObject> MethodsInstance() {
    auto object = NewObject(kMethodsClass, L"root\\wmi", InstancePath(kMethodsClass));
    SetInstanceKeys(Sim(object));
    return object;
}

ovel::ComPtr<IWbemClassObject> MethodsClass() {
    auto input = NewObject(L"__PARAMETERS", L"root\\wmi", {}, SimObject::Genus::Class);
    ovel::Variant none;
    // Both parameters exist in the input class but are null until a caller sets them; ExecMethod
    // refuses a Brightness that is still null.
    V_VT(none.get()) = VT_NULL;
    Sim(input).Set(L"Timeout", CIM_UINT32, *none.get());
    Sim(input).Set(L"Brightness", CIM_UINT8, *none.get());
    auto object = NewObject(kMethodsClass, L"root\\wmi", {}, SimObject::Genus::Class);
    Sim(object).AddMethod(kSetBrightness, std::move(input));
    return object;
}

// The class a WMI object path names: "\\.\root\wmi:Class.Key=..." -> "Class".
std::wstring ClassOfPath(const std::wstring& path) {
    const size_t colon = path.find(L':');
    // The namespace part has to go first, because the dot in "\\.\root\wmi:" would otherwise end
    // the name. The equals sign covers paths without a property name, such as "Class=@".
    std::wstring relative = colon == std::wstring::npos ? path : path.substr(colon + 1);
    return relative.substr(0, relative.find_first_of(L".="));
}

std::optional<Objects> WmiObjects(const std::wstring& wql) {
    const std::wstring className = FirstWord(QuerySource(wql));
    const bool brightness = ovel::EqualsNoCase(className, kBrightnessClass);
    // An unknown class gives nullopt, while a known class on a notebook without brightness support
    // gives an empty list. A WHERE clause is ignored, as there is at most one instance.
    if (!brightness && !ovel::EqualsNoCase(className, kMethodsClass)) return std::nullopt;
    Objects objects;
    if (BrightnessSupported()) objects.push_back(brightness ? BrightnessInstance() : MethodsInstance());
    return objects;
}

}  // namespace

// State holds a single number, compared with the step in question; an absent value reads as 0.
bool Fails(Step step) { return simnb::GetDword(kComponent, L"Status", 0) == static_cast<DWORD>(step); }

Space SpaceOf(const wchar_t* path) {
    if (!path) return Space::Other;
    std::wstring text = Lower(path);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    if (StartsWithNoCase(text, L"\\\\")) {
        // The search starts after the two leading backslashes to skip the server name:
        // "//./ROOT/CIMV2" becomes "\\.\root\cimv2" and then "root\cimv2". A path with a server
        // but no namespace becomes empty and ends as Other.
        const size_t end = text.find(L'\\', 2);
        text = end == std::wstring::npos ? std::wstring() : text.substr(end + 1);
    }
    if (text == L"root\\cimv2") return Space::Cimv2;
    if (text == L"root\\wmi") return Space::Wmi;
    return Space::Other;
}

std::optional<Objects> QueryObjects(Space space, const std::wstring& wql) {
    if (space == Space::Cimv2) return Cimv2Objects(wql);
    if (space == Space::Wmi) return WmiObjects(wql);
    return std::nullopt;
}

ovel::ComPtr<IWbemClassObject> ClassObject(Space space, const std::wstring& path) {
    // Brightness support is not checked here: the class definition is available even when a query
    // for its instances finds none.
    if (space != Space::Wmi || !ovel::EqualsNoCase(ClassOfPath(path), kMethodsClass)) return {};
    return MethodsClass();
}

bool OwnsMethod(Space space, const std::wstring& path) {
    return space == Space::Wmi && ovel::EqualsNoCase(ClassOfPath(path), kMethodsClass);
}

HRESULT ExecMethod(const std::wstring& method, IWbemClassObject* input, IWbemClassObject** output) {
    if (output) *output = nullptr;
    // The checks run from method name to support, forced failure and input, so the first that
    // applies decides the result. State changes after the last of them, so a refused call leaves
    // no trace.
    if (!ovel::EqualsNoCase(method, kSetBrightness)) return WBEM_E_INVALID_METHOD;
    if (!BrightnessSupported()) return WBEM_E_NOT_FOUND;
    if (simnb::GetDword(kComponent, L"WmiSetBrightnessFails", 0) != 0) return WBEM_E_FAILED;
    ovel::Variant brightness;
    // The conversion to a byte also checks the range: 300 overflows and a null value has no
    // conversion, so both give WBEM_E_INVALID_PARAMETER. A number passed as text, such as "40", is
    // accepted.
    if (!input || FAILED(input->Get(L"Brightness", 0, brightness.get(), nullptr, nullptr)) ||
        FAILED(::VariantChangeType(brightness.get(), brightness.get(), 0, VT_UI1)))
        return WBEM_E_INVALID_PARAMETER;
    const DWORD percent = V_UI1(brightness.get());
    simnb::AppendLine(kComponent, kSetBrightness, std::to_wstring(percent));
    // BrightnessInstance reads this value, so after a call with 40 the next query reports a
    // CurrentBrightness of 40.
    simnb::SetDword(kComponent, L"CurrentBrightness", percent);
    return WBEM_S_NO_ERROR;
}

}  // namespace wbemsim
