// A stand-in suite module for the API's and the binder's tests, built once
// per module type (FAKE_MODULE_TYPE; -1: no type export) and copied under the
// suite's file names. Every call is told on standard output as
// "<file name>: <call>", so a test sees which copy was bound and called.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HMODULE g_self = nullptr;

std::string FileName() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(g_self, path, MAX_PATH);
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    char name[MAX_PATH] = {};
    ::WideCharToMultiByte(CP_ACP, 0, slash ? slash + 1 : path, -1, name, MAX_PATH, nullptr, nullptr);
    return name;
}

void Tell(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::string line = FileName() + ": " + text + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

#define FAKE_EXPORT extern "C" __declspec(dllexport)

#if FAKE_MODULE_TYPE >= 0
FAKE_EXPORT int GetOvelSettingsModuleType() { return FAKE_MODULE_TYPE; }
#endif

#if FAKE_MODULE_TYPE == 0
namespace {
void Copy(const std::string& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    if (::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, size) == 0) buffer[size - 1] = L'\0';
}
std::string Ansi(const wchar_t* text) {
    char out[128] = {};
    if (text) ::WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}
}  // namespace

FAKE_EXPORT void OVELCMD_Init() { Tell("OVELCMD_Init"); }
FAKE_EXPORT void OVELCMD_Release() { Tell("OVELCMD_Release"); }
// Every name but "Missing" is command 7.
FAKE_EXPORT unsigned OVELCMD_GetCommand(const wchar_t* name) {
    Tell("OVELCMD_GetCommand %s", Ansi(name).c_str());
    return Ansi(name) == "Missing" ? 0 : 7;
}
FAKE_EXPORT int OVELCMD_PushCommand(unsigned h, int flag) {
    Tell("OVELCMD_PushCommand %u", h);
    return flag * 1000 + static_cast<int>(h);
}
FAKE_EXPORT void OVELCMD_SetParamValue(unsigned h, int i, int value) {
    Tell("OVELCMD_SetParamValue %u %d %d", h, i, value);
}
FAKE_EXPORT void OVELCMD_SetParamString(unsigned h, int i, const wchar_t* text) {
    Tell("OVELCMD_SetParamString %u %d %s", h, i, Ansi(text).c_str());
}
FAKE_EXPORT void OVELCMD_GetCommandName(unsigned, wchar_t* buffer, int size) { Copy(FileName(), buffer, size); }
FAKE_EXPORT int OVELCMD_GetParamCount(unsigned) { return 3; }
FAKE_EXPORT void OVELCMD_GetParamName(unsigned, int i, wchar_t* buffer, int size) {
    Copy("param" + std::to_string(i), buffer, size);
}
FAKE_EXPORT void OVELCMD_GetParamDesc(unsigned, int i, wchar_t* buffer, int size) {
    Copy("desc" + std::to_string(i), buffer, size);
}
// The name the API's parameter getters were once bound by.
FAKE_EXPORT int OVELCMD_GetCommandParamCount(unsigned) { return 99; }
FAKE_EXPORT int OVELCMD_GetResultValue(unsigned h, int i) { return static_cast<int>(h) * 10 + i; }
// Result texts: 0 a short one, 1 one that fills a 64 KiB buffer with its
// end, 2 one character longer; others give nothing. A text is cut to the
// buffer as the transport does; 1 when there was one.
FAKE_EXPORT int OVELCMD_GetResultString(unsigned h, int i, wchar_t* buffer, int size) {
    Tell("OVELCMD_GetResultString %u %d %d", h, i, size);
    std::wstring text;
    if (i == 0) text = L"text of " + std::to_wstring(h);
    if (i == 1) text = L'<' + std::wstring(65534, L'1');
    if (i == 2) text = L'<' + std::wstring(65534, L'2') + L'>';
    if (!buffer || size <= 0) return 0;
    const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return text.empty() ? 0 : 1;
}
#else
FAKE_EXPORT int Ovel_CreateWindow(INT_PTR argument) {
    Tell("Ovel_CreateWindow %d", static_cast<int>(argument));
    return 1;
}
FAKE_EXPORT void Ovel_DestroyWindow() { Tell("Ovel_DestroyWindow"); }
#if FAKE_MODULE_TYPE == 2
FAKE_EXPORT HWND Ovel_GetWindowHandle() { return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)); }
#endif
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = instance;
        Tell("attach");
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        Tell("detach");
    }
    return TRUE;
}
