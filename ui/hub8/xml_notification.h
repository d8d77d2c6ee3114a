// The reader of the XML command notifications that feature controllers get
// through their XML command monitors.
#pragma once

#include <xmlcmd/XmlCmdMessage.h>

// Reads the zero-terminated notification text into the record: its lists
// are emptied first (Name and PID only change where the text gives them).
// True when the first element is the command root; a null text reads as
// an empty one.
bool XmlCmdMessageParser(XmlCmdMessage& record, const char* text);

// An end callback for an XML command monitor that needs only the start
// messages: it takes the text and ignores it.
void ReleaseXmlNotification(const char* text);
