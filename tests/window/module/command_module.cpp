/*
 * Loads the command module at run time and forwards calls through function pointers bound by
 * export name. Load fills the pointers and runs the module's init, Unload runs its release and
 * frees it, and the window module shares the one object that Commands() returns. An export that is
 * not found leaves its pointer null, and its wrapper then does nothing or returns 0 or an empty
 * string.
 */
#include "command_module.h"

#include <windows.h>

namespace {

template <typename Fn>
void Bind(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

bool CommandModule::Load(const std::wstring& path) {
    // A second Load ignores its path and does not run init_ again; call Unload first to switch
    // modules.
    if (module_) return true;
    module_.reset(::LoadLibraryW(path.c_str()));
    if (!module_) return false;
    HMODULE m = module_.get();
    Bind(m, "OVELCMD_Init", init_);
    Bind(m, "OVELCMD_Release", release_);
    Bind(m, "OVELCMD_GetCommand", get_command_);
    Bind(m, "OVELCMD_SetParamValue", set_value_);
    Bind(m, "OVELCMD_SetParamString", set_string_);
    Bind(m, "OVELCMD_PushCommand", push_);
    Bind(m, "OVELCMD_GetResultValue", result_value_);
    Bind(m, "OVELCMD_GetResultString", result_string_);
    Bind(m, "OVELCMD_AttachXMLCmdMonitor", attach_xml_);
    Bind(m, "OVELCMD_DetachXMLCmdMonitor", detach_xml_);
    if (init_) init_();
    return true;
}

void CommandModule::Unload() {
    // Release comes before the reset because its code lives in the module being freed.
    if (module_ && release_) release_();
    module_.reset();
}

OVELCMD_HANDLE CommandModule::GetCommand(const wchar_t* name) const { return get_command_ ? get_command_(name) : 0; }
void CommandModule::SetParamValue(OVELCMD_HANDLE h, int index, int value) const {
    if (set_value_) set_value_(h, index, value);
}
void CommandModule::SetParamString(OVELCMD_HANDLE h, int index, const wchar_t* text) const {
    if (set_string_) set_string_(h, index, text);
}
int CommandModule::Push(OVELCMD_HANDLE h) const { return push_ ? push_(h, 1) : 0; }
int CommandModule::GetResultValue(OVELCMD_HANDLE h, int index) const {
    return result_value_ ? result_value_(h, index) : 0;
}
CString CommandModule::GetResultString(OVELCMD_HANDLE h, int index) const {
    // Zero-filled, so a missing export yields an empty string.
    wchar_t buffer[512] = {};
    if (result_string_) result_string_(h, index, buffer, 512);
    return CString(buffer);
}
void CommandModule::AttachXmlMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) const {
    if (attach_xml_) attach_xml_(enter, exit);
}
void CommandModule::DetachXmlMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) const {
    if (detach_xml_) detach_xml_(enter, exit);
}

CommandModule& Commands() {
    static CommandModule module;
    return module;
}
