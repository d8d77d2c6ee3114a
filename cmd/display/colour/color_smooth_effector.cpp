/*
 * Recognises media players by executable name and loaded modules, and keeps the display in a movie
 * colour mode while one of them is alive. PlayerWindowQueue turns bursts of window events into
 * process reports, and DetectVideoPlayback() decides on a process id, saves the present colour
 * mode and power scheme and records the id in applied_. The two ProcessAliveChecker objects prune
 * that same list through a pointer and notify the effector once it is empty. The saved state comes
 * back either then, in Update(), or through RestoreIfLastPlayer(). Observers learn of changes from
 * named values set around Notify(), and a per-user registry switch decides whether movie mode may
 * start.
 */
#include <ovelcmd/display/colour.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/power_status.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <powrprof.h>
#include <tlhelp32.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

using namespace ovelcmd;
using namespace ovelcmd::display;

namespace {

constexpr wchar_t kMovieColorKey[] = L"Software\\Korvane\\MovieColorEnhancer\\Settings";
constexpr wchar_t kOnOffValue[] = L"ColorEngineOnOff";
constexpr int kModeStandard = 0;
constexpr int kModeVideoPlayback = 1;
constexpr DWORD kAcOnline = 1;

// These are fragments looked for anywhere in a name, so "word" rules out both winword and wordpad.
// They are tested before the player names and win over them.
const wchar_t* const kIgnoredNames[] = {L"explore", L"chrome",  L"avant", L"firefox",  L"opera", L"safari",
                                        L"dwm",     L"svchost", L"task",  L"word",     L"dev",   L"excel",
                                        L"powerpnt", L"paint",  L"photo", L"outlook",  L"dbg",   L"tray"};
// Unlike the ignored names, these must equal the whole name without its extension; a short entry
// such as "la" would otherwise match "flash".
const wchar_t* const kPlayerNames[] = {L"gom",      L"itune",      L"ehshell",   L"realplay", L"vlc",
                                       L"pplive",   L"alshow",     L"winamp",    L"storm",    L"splashlite",
                                       L"aimp2",    L"crystal",    L"tvp",       L"jetaudio", L"la",
                                       L"mediago",  L"mpc-hc",     L"passap2",   L"rlkernel", L"vidlizard",
                                       L"xbmc",     L"viplay3",    L"powercinema"};

// Tells "not read yet" apart from a cached "off".
bool g_onOffLoaded = false;
bool g_onOffCached = false;

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// Cuts the last four characters without checking that they are an extension: "vlc.exe" gives
// "vlc", and a name of four characters or fewer gives an empty string.
std::wstring WithoutExtension(const std::wstring& name) {
    return name.size() <= 4 ? std::wstring() : name.substr(0, name.size() - 4);
}

// The API reports failure as INVALID_HANDLE_VALUE, which is not null. Turning it into null lets
// callers use a plain truth test, and CheckAlive() relies on that to tell that a process has gone.
ovel::UniqueHandle ModuleSnapshot(DWORD processId) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    return ovel::UniqueHandle(snapshot == INVALID_HANDLE_VALUE ? nullptr : snapshot);
}

// Compares names without regard to case and skips the calling process itself. A failed snapshot
// counts as not running.
bool IsProcessRunning(const wchar_t* fileName) {
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID != ::GetCurrentProcessId() && ::lstrcmpiW(entry.szExeFile, fileName) == 0)
            return true;
    }
    return false;
}

void ActivateScheme(const GUID& scheme) {
    if (::PowerSetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS) ovel::Trace(L"Fail PowerSetActiveScheme\r\n");
}

// The modules of a process, lower-cased, the executable first.
struct ModuleWalk {
    std::wstring executable;
    std::vector<std::wstring> others;
};

bool WalkModules(DWORD processId, ModuleWalk& walk) {
    ovel::UniqueHandle snapshot = ModuleSnapshot(processId);
    if (!snapshot) {
        ovel::Trace(L"CreateToolhelp32Snapshot (of modules)");
        return false;
    }
    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!::Module32FirstW(snapshot.get(), &entry)) {
        ovel::Trace(L"Module32First");
        return false;
    }
    // The toolhelp walk gives the executable as the first module, so it is kept apart from the
    // DLLs that follow.
    walk.executable = WithoutExtension(Lower(entry.szModule));
    while (::Module32NextW(snapshot.get(), &entry)) walk.others.push_back(Lower(entry.szModule));
    return true;
}

}  // namespace

namespace ovelcmd::display {

// ---- On/off switch ------------------------------------------------------------------

bool LoadColorEngineOnOff() noexcept {
    // The number reader gives 0 for a missing value: look for the value first.
    bool present = false;
    ovel::UniqueRegKey key;
    if (OpenUserRegistryKey(kMovieColorKey, KEY_READ, key)) {
        const ovel::RegistryValueShape shape = ovel::QueryRegistryValueShape(key.get(), kOnOffValue);
        present = shape.Present() && shape.bytes > 0;
    }
    // A missing or empty value is written as off at once, so later loads find it present.
    if (!present) {
        StoreColorEngineOnOff(false);
        return false;
    }
    // The stored sense is inverted: 0 means on and other numbers mean off. StoreColorEngineOnOff()
    // writes the same way, and both must change together.
    return ReadUserRegistryValue(HKEY_CURRENT_USER, kMovieColorKey, kOnOffValue, kUserValueNumber) == L"0";
}

// The function is noexcept, so an exception that left it would end the process. A failed write is
// only traced, and the cached switch is not affected.
void StoreColorEngineOnOff(bool on) noexcept {
    try {
        WriteUserRegistryValue(HKEY_CURRENT_USER, kMovieColorKey, kOnOffValue, kUserValueNumber, on ? L"0" : L"1", 0);
    } catch (...) {
        ovel::Trace(L"MovieColorEnhancer: the switch could not be stored\n");
    }
}

// The registry is read once, on the first call. After that only SetColorEngineOnCached() changes
// the answer, so code that stores a new value must set the cache as well.
bool IsColorEngineOnCached() noexcept {
    if (!g_onOffLoaded) {
        g_onOffCached = LoadColorEngineOnOff();
        g_onOffLoaded = true;
    }
    return g_onOffCached;
}

void SetColorEngineOnCached(bool on) noexcept {
    g_onOffCached = on;
    g_onOffLoaded = true;
}

void ClearColorEngineOn() noexcept {
    SetColorEngineOnCached(false);
    StoreColorEngineOnOff(false);
}

// Modes 21 and 22 are the forms that ApplyColorMode() maps to 1 and 2. The answer picks between
// the APPLIED and RESTORED signals.
bool IsAppliedColourMode(int mode) noexcept { return mode == 1 || mode == 2 || mode == 21 || mode == 22; }

// ---- Recognition -------------------------------------------------------------------

std::wstring PlayerClassName(DWORD processId) {
    // Reads only the first module, which spares the full walk for processes that are no
    // candidates. When the process cannot be opened the name is empty, and IsPlayerCandidate()
    // turns that down.
    ovel::UniqueHandle snapshot = ModuleSnapshot(processId);
    if (!snapshot) return {};
    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!::Module32FirstW(snapshot.get(), &entry)) return {};
    return WithoutExtension(Lower(entry.szModule));
}

// The order matters: exclusions come first, then the general words "player" and "dvd", then the
// exact names. So "wmplayer" passes by its ending, while a name with "photo" in it fails even if
// it also contains "player".
bool IsPlayerCandidate(const std::wstring& name) {
    if (Contains(name, L"dll")) return false;
    for (const wchar_t* ignored : kIgnoredNames)
        if (Contains(name, ignored)) return false;
    if (Contains(name, L"player") || Contains(name, L"dvd")) return true;
    return std::any_of(std::begin(kPlayerNames), std::end(kPlayerNames),
                       [&name](const wchar_t* player) { return name == player; });
}

// Having a player open is not enough: its modules must show that video is being handled. As a rule
// a graphics driver module must be loaded, and some players need a further one, so wmplayer with
// the driver but without dxva2 gives false. Adobe Media Player is judged by webkit alone. Without
// known driver names the answer is false for all.
bool HasVideoPlayerModule(DWORD processId) {
    GetGraphicsVendor();
    if (GraphicsDriverNames().empty()) return false;
    ModuleWalk walk;
    if (!WalkModules(processId, walk)) return false;
    auto loaded = [&walk](auto&& test) { return std::any_of(walk.others.begin(), walk.others.end(), test); };
    auto driver = [](const std::wstring& module) { return HasGraphicsDriver(module); };
    auto named = [](const wchar_t* part) {
        return [part](const std::wstring& module) { return Contains(module, part); };
    };
    const std::wstring& exe = walk.executable;
    if (Contains(exe, L"wmplayer") || Contains(exe, L"ehshell") || Contains(exe, L"realplay"))
        return loaded(driver) && loaded(named(L"dxva2"));
    if (Contains(exe, L"gom")) return loaded(driver) && (loaded(named(L"gvf")) || loaded(named(L"dxva2")));
    if (Contains(exe, L"winamp")) return loaded(driver) && loaded(named(L"mfplat"));
    if (Contains(exe, L"pplive")) return loaded(driver) && loaded(named(L"quartz"));
    if (Contains(exe, L"adobe media player")) return loaded(named(L"webkit"));
    return loaded(driver);
}

// A failed snapshot gives the literal text INVALID_HANDLE_VALUE as the name, while an id that is
// not found gives an empty one.
std::wstring ProcessExecutableName(DWORD processId) {
    HANDLE raw = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (raw == INVALID_HANDLE_VALUE) return L"INVALID_HANDLE_VALUE";
    ovel::UniqueHandle snapshot(raw);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(raw, &entry); more; more = ::Process32NextW(raw, &entry))
        if (entry.th32ProcessID == processId) return entry.szExeFile;
    return {};
}

}  // namespace ovelcmd::display

// ---- ProcessAliveChecker ------------------------------------------------------------

ProcessAliveChecker::ProcessAliveChecker(std::list<DWORD>* applied, DWORD interval, bool repeat)
    : applied_(applied), interval_(interval), repeat_(repeat) {}

void ProcessAliveChecker::OnTimer() {
    // The short checker is built with repeat off and looks once per start; the long one keeps
    // looking.
    if (!repeat_) StopTimer();
    CheckAlive();
}

void ProcessAliveChecker::CheckAlive() {
    // Ended ids are collected first, because erasing from the list inside the range loop would
    // invalidate its iterator.
    std::vector<DWORD> ended;
    for (DWORD id : *applied_) {
        if (!ModuleSnapshot(id)) ended.push_back(id);
    }
    for (DWORD id : ended) {
        auto it = std::find(applied_->begin(), applied_->end(), id);
        if (it != applied_->end()) applied_->erase(it);
    }
    // This reaches ColorSmoothEffector::Update(), which clears the shared list and stops both
    // timers, so nothing here may use the list afterwards.
    if (applied_->empty()) Notify(this);
}

// ---- ColorSmoothEffector --------------------------------------------------------------

ColorSmoothEffector& ColorSmoothEffector::Instance() {
    static ColorSmoothEffector effector;
    return effector;
}

ColorSmoothEffector::ColorSmoothEffector()
    : shortChecker_(new ProcessAliveChecker(&applied_, kShortCheckMs, false)),
      longChecker_(new ProcessAliveChecker(&applied_, kLongCheckMs, true)) {
    SetValue("COLOR_MODE", 0);
    SetValue("PREV_COLORMODE", 0);
    // -1 means that there is no power scheme to bring back; 0 to 2 are indexes into the scheme
    // table.
    SetValue("PREV_POWERMODE", -1);
    SetValue("MOVIE_COLOR_ON", 0);
    SetValue("MOVIE_COLOR_OFF", 0);
    SetValue("APPLIED", 0);
    SetValue("RESTORED", 0);
    shortChecker_->Attach(this);
    longChecker_->Attach(this);
}

ColorSmoothEffector::~ColorSmoothEffector() {
    // The timers stop before the checkers that they call are deleted.
    StopCheckers();
    delete shortChecker_;
    delete longChecker_;
}

bool ColorSmoothEffector::IsApplied(DWORD processId) const {
    return std::find(applied_.begin(), applied_.end(), processId) != applied_.end();
}

void ColorSmoothEffector::StopCheckers() {
    shortChecker_->StopTimer();
    longChecker_->StopTimer();
}

// The value is 1 only while Notify() runs, so an observer must read it inside its Update().
// Dropping it again keeps the next notification from repeating the signal: when APPLIED is pulsed,
// MOVIE_COLOR_ON already reads 0.
void ColorSmoothEffector::Pulse(const char* key) {
    SetValue(key, 1);
    Notify(this);
    SetValue(key, 0);
}

// Ids in examined_ are skipped, which saves a module walk for each further window of a process.
// Names that are no candidates are not recorded and are tested again each time. The timer later
// empties the list, so a player that had not yet loaded its video modules gets another look.
void ColorSmoothEffector::DetectVideoPlayback(DWORD processId) {
    if (std::find(examined_.begin(), examined_.end(), processId) != examined_.end()) return;
    if (!IsPlayerCandidate(PlayerClassName(processId))) return;
    if (IsApplied(processId)) {
        ovel::Trace(L"DetectVideoPlayback: process already colour-applied\n");
    } else if (HasVideoPlayerModule(processId)) {
        ovel::Trace(L"*ContainingVideoPlayModule ***\n");
        // A player seen while the switch is off leaves no movie mode behind
        // whose end would overwrite the stored colour mode.
        if (processId != 0 && SwitchToMovieMode()) {
            // The flag is set only after SwitchToMovieMode(), which reads it to tell a first
            // player from a further one. The id is listed before the checkers start, since an
            // empty list would make them report that all players have ended.
            movieModeActive_ = true;
            applied_.push_back(processId);
            shortChecker_->Start();
            longChecker_->Start();
        }
    }
    examined_.push_back(processId);
    StartTimer(kExaminedMs);
}

void ColorSmoothEffector::OnTimer() {
    examined_.clear();
    StopTimer();
}

bool ColorSmoothEffector::SwitchToMovieMode() {
    if (!IsColorEngineOnCached()) return false;
    ovel::Trace(L"******** ColorSmoothEffector: switch to movie mode ********\n");
    // A second player joins the running movie mode. Saving again here would record the movie mode
    // itself as the one to restore.
    if (movieModeActive_) return true;
    InitColorLibrary();
    SetValue("PREV_COLORMODE", ReadDisplayColorModeNo10());
    SetValue("MOVIE_COLOR_OFF", 0);
    Pulse("MOVIE_COLOR_ON");
    ApplyColorMode(kModeVideoPlayback);

    SetValue("PREV_POWERMODE", -1);
    SYSTEM_POWER_STATUS power = {};
    // The scheme changes only off mains power and while WiDiApp.exe runs. An unknown line status
    // (255) differs from kAcOnline and is treated like battery.
    if (QuerySystemPowerStatus(power) && power.ACLineStatus != kAcOnline && IsProcessRunning(L"WiDiApp.exe")) {
        // The index must be read before the switch, or the high performance scheme would be saved
        // as the previous one.
        const int previous = GetActivePowerSchemeIndex();
        ActivateScheme(kHighPerformanceScheme);
        SetValue("PREV_POWERMODE", previous);
    }
    return true;
}

// Modes 20, 21 and 22 become 0, 1 and 2, and others pass unchanged: 22 publishes COLOR_MODE 2 and
// pulses APPLIED, while 20 publishes 0 and pulses RESTORED. On a desktop chassis the display is
// left alone, but the values and signals still go out.
void ColorSmoothEffector::ApplyColorMode(int mode) {
    int mapped = mode;
    if (mode == 20) mapped = 0;
    else if (mode == 21) mapped = 1;
    else if (mode == 22) mapped = 2;
    currentColorMode_ = mapped;
    SetValue("COLOR_MODE", mapped);
    if (ChassisKind() != kChassisDesktop) ApplyDisplayColorMode(mapped);
    Pulse(IsAppliedColourMode(mode) ? "APPLIED" : "RESTORED");
}

// Only the end of the last player restores the colours. With 10 and 20 in the list, the end of 10
// just removes it; the end of 20 then restores the saved mode and stops the checkers. An id that
// is not listed changes nothing.
void ColorSmoothEffector::RestoreIfLastPlayer(DWORD processId) {
    if (applied_.size() > 1) {
        auto it = std::find(applied_.begin(), applied_.end(), processId);
        if (it != applied_.end()) applied_.erase(it);
        return;
    }
    if (applied_.size() == 1 && applied_.front() != processId) return;
    // The id has to be in the list still, because RestoreFromMovieMode() refuses ids that are not
    // applied. It is removed afterwards.
    if (!RestoreFromMovieMode(processId)) return;
    applied_.remove(processId);
    movieModeActive_ = false;
    StopCheckers();
}

bool ColorSmoothEffector::RestoreFromMovieMode(DWORD processId) {
    if (!IsApplied(processId)) return false;
    ovel::Trace(L"******** ColorSmoothEffector: restore from movie mode ********\n");
    SetValue("MOVIE_COLOR_ON", 0);
    Pulse("MOVIE_COLOR_OFF");
    RestoreSavedModeAndScheme();
    return true;
}

void ColorSmoothEffector::RestoreSavedModeAndScheme() {
    int previousMode = 0;
    int previousPower = -1;
    getValue("PREV_COLORMODE", previousMode);
    getValue("PREV_POWERMODE", previousPower);
    ApplyColorMode(previousMode);
    // The -1 left by SwitchToMovieMode() skips this, so a scheme that was never changed is not
    // touched.
    if (previousPower >= 0 && previousPower <= 2) {
        PowerSchemeTable schemes = {};
        GetBatteryManagerSchemes(schemes);
        ActivateScheme(schemes.schemes[previousPower]);
    }
}

// Every recognised player has ended without a window event: the saved mode
// and scheme come back as when the last player's window goes.
void ColorSmoothEffector::Update(Subject*) {
    // Both checkers can report the empty list, and RestoreIfLastPlayer() may have restored
    // already. The flag lets only the first of them act.
    if (!movieModeActive_) return;
    RestoreSavedModeAndScheme();
    applied_.clear();
    movieModeActive_ = false;
    StopCheckers();
    SetValue("MOVIE_COLOR_ON", 0);
    Pulse("MOVIE_COLOR_OFF");
}

// ---- Player window queues --------------------------------------------------------------

void PlayerWindowQueue::AddWindow(DWORD processId) {
    // Ids are only queued here; reporting waits for the timer, so that the windows a player opens
    // together can be merged.
    queue_.push_back(processId);
    StartTimer(kBurstMs);
}

void PlayerWindowQueue::OnTimer() {
    StopTimer();
    // The queue 5, 5, 7, 5 is reported as 5, 7, 5: only neighbours are merged. Each id is popped
    // before the comparison, so that front() is the next one.
    while (!queue_.empty()) {
        const DWORD id = queue_.front();
        queue_.pop_front();
        // Of a run of equal ids only the last is reported.
        if (queue_.empty() || queue_.front() != id) ReportProcess(id);
    }
}

void PlayerWindowQueue::ReportProcess(DWORD processId) {
    // Id 0 and the engine's own windows are never reported.
    if (processId == 0 || processId == ownProcessId_) return;
    // Both values are set before Notify(), because observers read them from this object during the
    // call.
    SetValue("PLAYER_PROCESSID", static_cast<int>(processId));
    SetStringW("PLAYER_PROCESSNAME", ProcessExecutableName(processId).c_str());
    Notify(this);
}
