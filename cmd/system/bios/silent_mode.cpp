/*
 * Switches silent mode through HwFeat together with the odd-speed setting, the Windows power
 * scheme, the registry and a message to the display manager. ApplySilentMode does the switching,
 * and its callers update SilentModeStatus afterwards, because that word tells it whether the
 * current scheme still has to be saved. RefreshWords rebuilds the three shared words from HwFeat
 * and the registry when support is asked for.
 */
#include <ovelcmd/system/silent_mode.h>

#include <ovelcmd/system/odd_speed.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/user_context.h>

#include <hwfeat/HwFeat.h>

#include <ovel/awaited_program.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <powrprof.h>

#include <cstddef>
#include <cwchar>
#include <string>

namespace ovelcmd {

namespace {

constexpr GUID kPowerSaverScheme = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};
constexpr int kSilentFunction = 0x31;
constexpr DWORD kDisplayManagerSendTimeoutMs = 5000;
constexpr std::size_t kSchemeTextLimit = 128;

int ReadNumber(const wchar_t* name) noexcept {
    return _wtoi(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kSilentModeKey, name, kUserValueNumber).c_str());
}

void WriteNumber(const wchar_t* name, int value) noexcept {
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kSilentModeKey, name, kUserValueNumber, std::to_wstring(value), 0);
}

// The status is 2 when GetEtiquetteMode returns 0; otherwise it is the stored Mode value, and
// biosState itself is not used.
void RefreshWords() noexcept {
    int biosState = 0;
    SilentModeStatus() = GetEtiquetteMode(&biosState) == 0 ? 2 : ReadSilentModeValue();
    SilentModeSupported() = CheckTirnSupport(kSilentFunction) != 0 ? 1 : 0;
    SilentOption() = ReadSilentOption();
}

void ActivateScheme(const GUID& scheme) noexcept { ::PowerSetActiveScheme(nullptr, &scheme); }

// PowerGetActiveScheme allocates the GUID, so it is copied out before UniqueLocal frees it.
bool ReadActiveScheme(GUID& scheme) noexcept {
    ovel::UniqueLocal<GUID*> active;
    if (::PowerGetActiveScheme(nullptr, active.put()) != ERROR_SUCCESS || !active) return false;
    scheme = *active.get();
    return true;
}

// Stores the option, switches silent mode on with it and tells the display
// manager.
int ChooseOption(int automatic) noexcept {
    SilentOption() = automatic;
    // The stored value is the reverse of the word: automatic 1 is written as 0, and
    // ReadSilentOption turns that back into 1.
    WriteSilentOptionValue(automatic ? 0 : 1);
    ApplySilentMode(1, automatic ? 0 : 1);
    const LRESULT answer = NotifyDisplayManagerSilentMode(1);
    // Must follow ApplySilentMode, which does not save the active scheme when it finds 1 here.
    SilentModeStatus() = 1;
    return static_cast<int>(answer);
}

}  // namespace

std::atomic<int>& SilentModeStatus() noexcept {
    static std::atomic<int> status{2};
    return status;
}

std::atomic<int>& SilentModeSupported() noexcept {
    static std::atomic<int> supported{0};
    return supported;
}

std::atomic<int>& SilentOption() noexcept {
    static std::atomic<int> option{0};
    return option;
}

void InitSilentMode() noexcept {
    RefreshWords();
    WriteCompletionLine(L"SilentMode");
}

int GetSilentModeSupport() noexcept {
    RefreshWords();
    return SilentModeStatus();
}

int IsSilentMenuSupported() noexcept { return GetSilentModeSupport() != 2 ? 1 : 0; }

// Leaves SilentModeStatus to the caller but stores Mode at the end, where RefreshWords picks it
// up. Switching off reads back the scheme that the first switch on saved.
void ApplySilentMode(int on, int option) noexcept {
    ApplyOddSpeed(on);
    SetSilentModeWithOption(on, option);
    if (on == 1) {
        // Only the first switch on saves: a second one (a change of option)
        // would save Power saver over the scheme to return to.
        GUID active{};
        if (SilentModeStatus() != 1 && ReadActiveScheme(active)) SaveSilentSavedScheme(active);
        ActivateScheme(kPowerSaverScheme);
    } else {
        GUID saved{};
        ReadSilentSavedScheme(saved);
        ActivateScheme(saved);
    }
    WriteSpeedUpManagerMode(on);
}

void EnableSilentMode() noexcept {
    // The word is reversed into the option here as well: 1, automatic, is passed as 0, matching
    // ChooseOption.
    ApplySilentMode(1, SilentOption() == 0 ? 1 : 0);
    NotifyDisplayManagerSilentMode(1);
    SilentModeStatus() = 1;
}

void DisableSilentMode() noexcept {
    ApplySilentMode(0, 0);
    NotifyDisplayManagerSilentMode(0);
    SilentModeStatus() = 0;
}

int SetSilentOptionOne() noexcept { return ChooseOption(1); }
int SetSilentOptionZero() noexcept { return ChooseOption(0); }

// Returns 0 when there is no window, when the send fails or takes longer than 5000 ms, and when
// the answer itself is 0, so a caller cannot tell these apart.
LRESULT NotifyDisplayManagerSilentMode(int on) noexcept {
    HWND window = ::FindWindowW(nullptr, kDisplayManagerTitle);
    if (!window) return 0;
    // Waits while the display manager handles it (it pushes a command back
    // into the engine meanwhile), but not on a hung window.
    DWORD_PTR answer = 0;
    const ovel::AwaitingProgram awaiting(window);
    if (!::SendMessageTimeoutW(window, kWmSilentModeChanged, on ? 1 : 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                               kDisplayManagerSendTimeoutMs, &answer))
        return 0;
    return static_cast<LRESULT>(answer);
}

// Registry value names ignore case, so this reads what WriteSilentOptionValue writes. Text that is
// not a number counts as 0 and therefore gives 1, automatic.
int ReadSilentOption() noexcept { return ReadNumber(L"option") == 0 ? 1 : 0; }
void WriteSilentOptionValue(int value) noexcept { WriteNumber(L"Option", value); }
int ReadSilentModeValue() noexcept { return ReadNumber(L"Mode"); }
void WriteSpeedUpManagerMode(int value) noexcept { WriteNumber(L"Mode", value); }

// The output is cleared first, so with no saved text the caller gets an all-zero GUID and not its
// old content.
void ReadSilentSavedScheme(GUID& scheme) noexcept {
    scheme = GUID{};
    const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kSilentModeKey, L"PowerScheme", kUserValueText);
    if (!text.empty()) scheme = StringToGuid(text);
}

// An exception while the text is built is traced and goes no further, so ApplySilentMode still
// carries on with the switch.
void SaveSilentSavedScheme(const GUID& scheme) noexcept {
    try {
        std::wstring text = GuidToString(scheme);
        if (text.size() > kSchemeTextLimit) text.resize(kSchemeTextLimit);
        WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kSilentModeKey, L"PowerScheme", kUserValueText, text, 0);
    } catch (...) {
        ovel::Trace(L"SaveSilentSavedScheme: failed (exception)\n");
    }
}

}  // namespace ovelcmd
