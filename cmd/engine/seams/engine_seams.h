// Seams inside the engine for tests: the engine's own, its families' and
// the test engines built of its units reach them through the test-support
// target ovelcmd_engine_seams. The engine DLL exports none of them.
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

// The session the engine serves and its user's SID text, in place of this
// process's own session and the user logged on there (Wine runs one
// session); an empty SID text is a session no one is logged on at, a null
// one restores them.
void SetServedSession(DWORD session, const wchar_t* userSid) noexcept;
// The account this process runs as, in place of its token's ("SYSTEM" for
// an engine in the command server); null restores it.
void SetOwnAccount(const wchar_t* name) noexcept;

}  // namespace ovelcmd::seams
