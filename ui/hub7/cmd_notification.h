// Command notifications as the settings window's XML monitors get them: the
// transport's message text read back into its record.
#pragma once

#include <xmlcmd/XmlCmdMessage.h>

// Fills `message` from the text: the lists are emptied first; Name and PID
// are replaced only when the text has them. Text that is not a command
// message leaves the lists empty.
void XmlCmdMessageParser(const char* xml, XmlCmdMessage& message);
