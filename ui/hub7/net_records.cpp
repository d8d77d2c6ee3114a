#include "net_records.h"

#include <cstring>

void IPInfoStr::Clear() { std::memset(this, 0, sizeof *this); }

IPInfoStr& IPInfoStr::operator=(const IPInfoStr& other) {
    std::memmove(this, &other, sizeof *this);
    return *this;
}

ProfileStr& ProfileStr::operator=(const ProfileStr& other) {
    std::memmove(this, &other, sizeof *this);
    return *this;
}

AdapterInfoStr& AdapterInfoStr::operator=(const AdapterInfoStr& other) {
    std::memmove(this, &other, sizeof *this);
    return *this;
}

WifiNetworkStr& WifiNetworkStr::operator=(const WifiNetworkStr& other) {
    std::memmove(this, &other, sizeof *this);
    return *this;
}
