// "Command.log": the transport's diagnostic log in the folder of the
// process's program (never the current folder, which may change), written
// only while HKLM\SOFTWARE\Korvane\OvelSettings\WriteLog is 1 (watched, so a
// change reaches the very next line). Request and reply texts are masked.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

class XmlCmdMessage;

namespace cmdtransport {

// One line; the text is converted to the ANSI code page.
void WriteCommandLog(std::wstring_view text) noexcept;
// One line of text already in the ANSI code page.
void WriteCommandLogAnsi(std::string_view text) noexcept;
// One request or reply message, masked (MaskMessage).
void WriteMessageLog(std::string_view xml) noexcept;

// The copy of a request or reply that may be shown: the texts of the string
// setters' text arguments and the text getters' results become "***". A text
// that does not read as a message is not shown at all.
std::string MaskMessage(std::string_view xml);
// The same for a record in hand; `plain`, when given, is message.Write()
// already made, returned as it is when nothing needs masking.
std::string MaskedText(const XmlCmdMessage& message);
std::string MaskedText(const XmlCmdMessage& message, const std::string& plain);

// Whether lines are written now (the WriteLog switch).
bool CommandLogEnabled() noexcept;
// The same, with `other` (a handle that can be waited for) tested in the same
// system call: `other_signalled` tells whether it was signalled. For a request
// path that checks a held process handle and the switch on every request.
bool CommandLogEnabled(HANDLE other, bool& other_signalled) noexcept;

// The line as written: time stamp and text cut to 1,053 bytes, then CR LF.
std::string FormatLogLine(const SYSTEMTIME& time, std::string_view text);

}  // namespace cmdtransport
