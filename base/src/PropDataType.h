// Value boxes of Property: one typed value each.
#pragma once

#include <string>

class PropDataType {
public:
    virtual void ClearValue() = 0;
    virtual ~PropDataType() = default;

    const std::string& GetTypeName() const { return m_typeName; }
    void* GetSlot() const { return m_slot; }

protected:
    std::string m_typeName = "unknown";
    void* m_slot = nullptr;
};

// "int": the integer in its own cell, owned by the box.
class IntPropDataType : public PropDataType {
public:
    explicit IntPropDataType(int value);
    ~IntPropDataType() override;
    void ClearValue() override;
    int Get() const { return *static_cast<int*>(m_slot); }
};

// "IntPtr": a pointer or handle, not owned.
class IntPtrPropDataType : public PropDataType {
public:
    explicit IntPtrPropDataType(void* value);
    void ClearValue() override;
    void* Get() const { return m_slot; }
};

// "string": a narrow text owned by the box.
class StringPropDataType : public PropDataType {
public:
    explicit StringPropDataType(std::string value);
    ~StringPropDataType() override;
    void ClearValue() override;
    const std::string& Get() const { return *static_cast<std::string*>(m_slot); }
};

// "wstring": a wide text owned by the box.
class WStringPropDataType : public PropDataType {
public:
    explicit WStringPropDataType(std::wstring value);
    ~WStringPropDataType() override;
    void ClearValue() override;
    const std::wstring& Get() const { return *static_cast<std::wstring*>(m_slot); }
};
