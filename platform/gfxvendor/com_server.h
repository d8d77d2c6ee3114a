// Registration of the stand-ins' in-process COM classes in the machine's
// class store (HKLM\Software\Classes), as regsvr32 does it.
#pragma once

#include <windows.h>

namespace gfxsim {

// The class's InprocServer32 key names `module`; a non-null ProgID is made to
// point at the class.
bool RegisterInprocClass(HMODULE module, REFCLSID clsid, const wchar_t* progId);

}  // namespace gfxsim
