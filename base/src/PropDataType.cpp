/*
 * Implements the typed boxes behind Property, where each constructor sets the type name that later
 * lookups compare and puts the value in an untyped slot.
 */
#include "PropDataType.h"

#include <utility>

IntPropDataType::IntPropDataType(int value) {
    m_typeName = "int";
    m_slot = new int(value);
}
IntPropDataType::~IntPropDataType() { ClearValue(); }
// Nulling the slot lets the destructor clear again without a double delete. Get must not be called
// afterwards, as it dereferences the slot.
void IntPropDataType::ClearValue() {
    delete static_cast<int*>(m_slot);
    m_slot = nullptr;
}

IntPtrPropDataType::IntPtrPropDataType(void* value) {
    m_typeName = "IntPtr";
    m_slot = value;
}
// Drops the pointer without freeing its target, which belongs to the caller.
void IntPtrPropDataType::ClearValue() { m_slot = nullptr; }

StringPropDataType::StringPropDataType(std::string value) {
    m_typeName = "string";
    m_slot = new std::string(std::move(value));
}
StringPropDataType::~StringPropDataType() { ClearValue(); }
void StringPropDataType::ClearValue() {
    delete static_cast<std::string*>(m_slot);
    m_slot = nullptr;
}

WStringPropDataType::WStringPropDataType(std::wstring value) {
    m_typeName = "wstring";
    m_slot = new std::wstring(std::move(value));
}
WStringPropDataType::~WStringPropDataType() { ClearValue(); }
void WStringPropDataType::ClearValue() {
    delete static_cast<std::wstring*>(m_slot);
    m_slot = nullptr;
}
