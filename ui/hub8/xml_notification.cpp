/*
 * Passes the notification text to the record's Read, null as empty text.
 */
#include "xml_notification.h"

bool XmlCmdMessageParser(XmlCmdMessage& record, const char* text) {
    return record.Read(text ? text : "");
}

void ReleaseXmlNotification(const char*) {}
