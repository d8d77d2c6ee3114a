// Library-wide state shared by the source files of OvelSettingsBase.
#pragma once

#include <windows.h>

namespace ovelbase {

bool IsLibraryStarted() noexcept;
// As OVELBASE_Init: sets the started flag and creates the timer window on
// the calling thread, once.
void StartLibrary() noexcept;
// Writes a wide text to the debugger output.

}  // namespace ovelbase
