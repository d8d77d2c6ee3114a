// GDI+ for the shared drawing (its headers want min and max in scope, as in
// the window framework's).
#pragma once

#include <windows.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>
