// Small helpers shared by the base library tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Runs f and returns the message of the exception E it throws; records a
// failure when it throws nothing.
template <typename E, typename F>
auto ThrownMessage(F&& f) -> decltype(std::declval<const E&>().getMessage()) {
    try {
        std::forward<F>(f)();
    } catch (const E& e) {
        return e.getMessage();
    }
    ADD_FAILURE() << "expected an exception";
    return {};
}
