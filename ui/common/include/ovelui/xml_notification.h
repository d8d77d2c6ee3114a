// The reader of the XML command notifications that the settings windows get
// through their XML command monitors (OVELAPI_AttachXMLCmdMonitor).
#pragma once

#include <xmlcmd/XmlCmdMessage.h>

#include <string_view>

// Reads the zero-terminated notification text into the record: its lists
// are emptied first (Name and PID only change where the text gives them).
// True when the first element is the command root; a null text reads as
// an empty one.
inline bool XmlCmdMessageParser(XmlCmdMessage& record, const char* text) {
    return record.Read(text ? std::string_view(text) : std::string_view());
}

// An end callback for an XML command monitor that needs only the start
// messages: it takes the text and ignores it.
inline void ReleaseXmlNotification(const char*) {}
