// Reference counting shared by the objects of this server.
#pragma once

#include <windows.h>

namespace wbemsim {

// Objects alive in this process, for DllCanUnloadNow.
LONG& LiveObjects() noexcept;

// Base of every object: one reference at creation, the object deleted with
// the last (as the class it is).
template <typename Self>
class Counted {
public:
    Counted() noexcept { ::InterlockedIncrement(&LiveObjects()); }
    ~Counted() { ::InterlockedDecrement(&LiveObjects()); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

protected:
    ULONG AddRefImpl() noexcept { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG ReleaseImpl() noexcept {
        const LONG n = ::InterlockedDecrement(&refs_);
        if (n == 0) delete static_cast<Self*>(this);
        return static_cast<ULONG>(n);
    }

private:
    LONG refs_ = 1;
};

}  // namespace wbemsim
