// The command module this window module pushes its commands through,
// bound by name from the module's own folder.
#pragma once

#include <fakecmd/fakecmd.h>
#include <ovel/unique_handle.h>
#include <ovelmfc/cstring.h>

#include <string>

class CommandModule {
public:
    // Loads the module and calls its OVELCMD_Init; false when it is missing.
    bool Load(const std::wstring& path);
    void Unload();
    bool Loaded() const { return module_.valid(); }

    // 0 when there is no such command (or no module).
    OVELCMD_HANDLE GetCommand(const wchar_t* name) const;
    void SetParamValue(OVELCMD_HANDLE h, int index, int value) const;
    void SetParamString(OVELCMD_HANDLE h, int index, const wchar_t* text) const;
    int Push(OVELCMD_HANDLE h) const;
    int GetResultValue(OVELCMD_HANDLE h, int index) const;
    CString GetResultString(OVELCMD_HANDLE h, int index) const;
    void AttachXmlMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) const;
    void DetachXmlMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) const;

private:
    ovel::UniqueModule module_;
    decltype(&OVELCMD_Init) init_ = nullptr;
    decltype(&OVELCMD_Release) release_ = nullptr;
    decltype(&OVELCMD_GetCommand) get_command_ = nullptr;
    decltype(&OVELCMD_SetParamValue) set_value_ = nullptr;
    decltype(&OVELCMD_SetParamString) set_string_ = nullptr;
    decltype(&OVELCMD_PushCommand) push_ = nullptr;
    decltype(&OVELCMD_GetResultValue) result_value_ = nullptr;
    decltype(&OVELCMD_GetResultString) result_string_ = nullptr;
    decltype(&OVELCMD_AttachXMLCmdMonitor) attach_xml_ = nullptr;
    decltype(&OVELCMD_DetachXMLCmdMonitor) detach_xml_ = nullptr;
};

CommandModule& Commands();
