// Owner of one COM interface reference.
#pragma once

#include <objbase.h>
#include <unknwn.h>

#include <utility>

namespace ovel {

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }

    T* operator->() const noexcept { return p_; }
    [[nodiscard]] T* get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    // For out-parameters: releases the current reference first.
    T** put() noexcept {
        reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    // QueryInterface into another owner; false when the object lacks it.
    template <typename U>
    bool As(ComPtr<U>& other) const noexcept {
        return p_ && SUCCEEDED(p_->QueryInterface(__uuidof(U), other.put_void()));
    }

private:
    T* p_ = nullptr;
};

// COM for the calling thread while it lives; undone only when this
// initialisation succeeded.
class ComScope {
public:
    explicit ComScope(DWORD model = COINIT_MULTITHREADED) noexcept : hr_(::CoInitializeEx(nullptr, model)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    [[nodiscard]] HRESULT Result() const noexcept { return hr_; }

private:
    HRESULT hr_;
};

}  // namespace ovel
