// Owner of one COM interface reference.
#pragma once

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

}  // namespace ovel
