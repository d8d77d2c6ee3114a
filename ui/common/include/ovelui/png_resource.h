// The "PNG" resources of a module as streams GDI+ can read pictures from,
// for both control kits.
#pragma once

#include <windows.h>
#include <objidl.h>

namespace ovelui {

// A memory stream on a copy of the "PNG" resource `id` of `module`; null
// when the resource is missing or empty. The caller releases it, after any
// image made from it.
IStream* PngResourceStream(HINSTANCE module, UINT id) noexcept;

}  // namespace ovelui
