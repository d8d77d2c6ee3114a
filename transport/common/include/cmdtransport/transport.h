// Names, messages and sizes shared by the command client and the command
// server.
#pragma once

#include <ovel/account.h>
#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstddef>
#include <string>

namespace cmdtransport {

constexpr const wchar_t* kServerClass = L"OvelSettingsCmdServer";
constexpr const wchar_t* kClientClass = L"OvelSettingsCmdClient";
constexpr const wchar_t* kClientTitle = L"OvelSettingsCmdClient";

// Server to client (posted): wParam 0 carries a command handle in lParam,
// wParam 1 the number of the notification mapping holding the event message.
constexpr UINT WM_CMD_ENTER = 0x400;
constexpr UINT WM_CMD_EXIT = 0x401;
constexpr UINT WM_CMD_EVENT = 0x402;
constexpr UINT WM_CMD_TRASH = 0x403;

// Reply mappings "ReturnXML_<n>" (created by the client for one request) and
// notification mappings "NotifyXML_<n>" (created by the server), n = 0..40.
// Both ends use the same size; a message that does not fit fails visibly.
constexpr int kMappingCount = 41;
constexpr std::size_t kMappingSize = 65536;
// A reply mapping's last bytes hold the proof of its request (request_proof.h);
// a reply and its terminating zero are placed, and read, before them.
constexpr std::size_t kRequestProofSize = 16;
constexpr std::size_t kReplyTextSize = kMappingSize - kRequestProofSize;
constexpr std::size_t kRequestProofOffset = kReplyTextSize;
// Wide buffer for texts taken from the engine: as many characters as a
// mapping has bytes, so the mapping, not the buffer, bounds a text.
constexpr int kTextBufferChars = static_cast<int>(kMappingSize);

std::wstring ReplyMappingName(int number);
std::wstring NotifyMappingName(int number);

// The server's mutex name, which is also its window title.
std::wstring ServerWindowTitle(const std::wstring& user_name);

// The access list of the server's mutex: local system and administrators
// get every right, interactive users may only wait for it (to learn that a
// server runs); nobody else may open it.
constexpr const wchar_t* kServerMutexAccessList = L"D:P(A;;0x001F0001;;;SY)(A;;0x001F0001;;;BA)(A;;0x00100000;;;IU)";

// The server's single-instance mutex as CreateServerMutex found it.
struct ServerMutex {
    ovel::UniqueHandle handle;  // null when the name was taken and not opened
    bool existed = false;       // the name was taken already
    bool foreign = false;       // ... by an object not owned by this account
};
// Creates the mutex `name` with kServerMutexAccessList, or finds it taken.
ServerMutex CreateServerMutex(const std::wstring& name);

// The name of the account this process runs as.
using ovel::CurrentUserName;

// Machine-wide settings of the suite (HKEY_LOCAL_MACHINE).
using ovel::kSettingsKey;
constexpr const wchar_t* kServerStartValue = L"ServerStart";
constexpr const wchar_t* kWriteLogValue = L"WriteLog";
// The account the client requires of the server's process; default the
// account the launcher starts the server with.
constexpr const wchar_t* kServerAccountValue = L"ServerAccount";
constexpr const wchar_t* kDefaultServerAccount = L"LocalSystem";

bool ReadMachineDword(const wchar_t* name, DWORD& value) noexcept;
bool WriteMachineDword(const wchar_t* name, DWORD value) noexcept;
std::wstring ServerAccountName();

}  // namespace cmdtransport
