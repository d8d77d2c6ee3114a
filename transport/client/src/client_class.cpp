/*
 * Defines the class's assignment out of line, so the module has a body to export.
 */
#include <ovelcmdclient/OvelSettingsCmdClient.h>

COvelSettingsCmdClient& COvelSettingsCmdClient::operator=(const COvelSettingsCmdClient&) noexcept { return *this; }
