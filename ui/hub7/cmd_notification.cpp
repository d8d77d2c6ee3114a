/*
 * Passes the text to the record's own reader, null as empty text.
 */
#include "cmd_notification.h"

void XmlCmdMessageParser(const char* xml, XmlCmdMessage& message) {
    message.Read(xml ? std::string_view(xml) : std::string_view());
}
