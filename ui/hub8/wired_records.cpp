/*
 * Clears and copies the wired-network records as raw bytes, so characters after a terminator and
 * padding are carried along too. memmove keeps the assignment of a record to itself well defined.
 */
#include "wired_records.h"

#include <cstring>

void IPInfoStr::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

IPInfoStr& IPInfoStr::operator=(const IPInfoStr& other) {
    std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
    return *this;
}

ProfileStr& ProfileStr::operator=(const ProfileStr& other) {
    std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
    return *this;
}

AdapterInfoStr& AdapterInfoStr::operator=(const AdapterInfoStr& other) {
    std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
    return *this;
}
