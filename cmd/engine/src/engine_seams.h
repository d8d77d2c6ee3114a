// Seams inside the engine for its own tests; not part of any interface.
#pragma once

#include <windows.h>

namespace ovelcmd::seams {

using TickSource = DWORD (*)();
// The processor's clock; null restores the system tick count.
void SetTickSource(TickSource source) noexcept;
DWORD CurrentTick() noexcept;

using TraceSink = void (*)(const wchar_t* text);
// Receives the start-up trace of OVELCMD_Init; null discards it again.
void SetTraceSink(TraceSink sink) noexcept;

using Hook = void (*)();
// Runs when the user record's lazy fill has looked its account up and is
// about to store it; null for none.
void SetUserFillHook(Hook hook) noexcept;

}  // namespace ovelcmd::seams
