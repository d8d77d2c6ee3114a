// Owners of OLE Automation texts and values (BSTR, VARIANT).
#pragma once

#include <oleauto.h>

namespace ovel {

// One BSTR, freed with its owner.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) noexcept : text_(::SysAllocString(text)) {}
    ~Bstr() { ::SysFreeString(text_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    [[nodiscard]] BSTR get() const noexcept { return text_; }
    operator BSTR() const noexcept { return text_; }
    explicit operator bool() const noexcept { return text_ != nullptr; }

private:
    BSTR text_;
};

// One VARIANT, cleared with its owner; a copy holds a copy of the value.
class Variant {
public:
    Variant() noexcept { ::VariantInit(&value_); }
    Variant(const Variant& other) : Variant() { ::VariantCopy(&value_, const_cast<VARIANT*>(&other.value_)); }
    Variant& operator=(const Variant& other) {
        if (this != &other) ::VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
        return *this;
    }
    ~Variant() { ::VariantClear(&value_); }
    [[nodiscard]] VARIANT* get() noexcept { return &value_; }
    [[nodiscard]] const VARIANT* get() const noexcept { return &value_; }

private:
    VARIANT value_;
};

}  // namespace ovel
