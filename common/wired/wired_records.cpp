// The record operations that the engine and the settings windows export.
// Built into each exporting module with OVEL_WIRED_RECORD_EXPORTS defined.
#include <ovel/wired/wired_records.h>

#include <cstring>

void IPInfoStr::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(IPInfoStr)); }

IPInfoStr& IPInfoStr::operator=(const IPInfoStr& other) {
    std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(IPInfoStr));
    return *this;
}

ProfileStr& ProfileStr::operator=(const ProfileStr& other) {
    std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(ProfileStr));
    return *this;
}

AdapterInfoStr& AdapterInfoStr::operator=(const AdapterInfoStr& other) {
    std::memmove(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(AdapterInfoStr));
    return *this;
}
