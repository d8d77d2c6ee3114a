/*
 * Offers the display colour settings and the movie colour enhancer as engine commands.
 * Constructors declare parameters, results and events, and Run() addresses them by position, so
 * the order of the declarations is part of the contract. Commands that take a user name adopt that
 * user first and do nothing if that fails. The enhancer commands work on the shared
 * ColorSmoothEffector and MovieColorEnhancerWnd instances. CmdRestoreEffect goes on after Run() by
 * timer, and a single relay object turns the effector's signals into command events.
 */
#include <ovelcmd/display/colour_commands.h>

#include <ovelcmd/display/colour.h>

#include <ovelcmd/engine/command_processor.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/params.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>

#include <hwfeat/HwFeat.h>

#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <tlhelp32.h>
#include <windows.h>

#include <string>

using namespace ovelcmd;
using namespace ovelcmd::display;

namespace {

constexpr DWORD kRestoreFirstMs = 300;
constexpr int kRestoreLastTick = 15;


// The user whose hive the colour values live in.
bool AdoptUser(const Command& command, int index) {
    // The position of the user name differs between commands: 0 where it is the only parameter, 1
    // where a mode comes first.
    std::wstring name;
    command.GetParam(index, name);
    return AdoptNamedUser(name, L"DisplayColor: user");
}

// The text and its line end go out as two texts, as they always have.
void Trace(const wchar_t* text) {
    ovel::Trace(text);
    ovel::Trace(L"\n");
}

// The relay: one instance for the life of the process, attached to the
// effector by every construction of the class.
bool g_buildingRelay = false;

MovieColorEnhancer::CmdEffectorObserver& Relay() {
    static MovieColorEnhancer::CmdEffectorObserver* relay = [] {
        // The constructor calls Relay() unless this flag is up. Without it, building the relay
        // would re-enter the initialisation of the static that is still under way.
        g_buildingRelay = true;
        auto* built = new MovieColorEnhancer::CmdEffectorObserver;  // never deleted: observers may outlive the engine
        g_buildingRelay = false;
        ColorSmoothEffector::Instance().Attach(built);
        return built;
    }();
    return *relay;
}

// Built when the engine loads.
const bool g_relayBuilt = (Relay(), true);

}  // namespace

// ---- CmdDisplayColor ---------------------------------------------------------------------

CmdDisplayColor::GetStatus::GetStatus() {
    SetDesc(L"Get status of Movie Color Enhancer");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result 1. Enable 0. Disable 2. Not Support");
}
void CmdDisplayColor::GetStatus::Run() {
    if (!AdoptUser(*this, 0)) return;
    // 2 is both the starting value and the answer when the query fails, so an error reads as not
    // supported.
    int status = 2;
    if (::GetMovieColorEnhancerEnableStatus(&status) != 1) status = 2;
    SetResult(0, status);
}

CmdDisplayColor::GetColorMode::GetColorMode() {
    SetDesc(L"Get ColorMode configuration");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("GETMODE", OVELCMD_TYPE_VALUE, L"Config.");
}
void CmdDisplayColor::GetColorMode::Run() {
    if (!AdoptUser(*this, 0)) return;
    InitColorLibrary();
    SetResult(0, ReadDisplayColorModeNo10());
}

CmdDisplayColor::SetColorMode::SetColorMode() {
    SetDesc(L"Set Color Mode");
    AddParam("SETMODE", OVELCMD_TYPE_VALUE, L"Configuration");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdDisplayColor::SetColorMode::Run() {
    if (!AdoptUser(*this, 1)) return;
    ApplyDisplayColorMode(ovelcmd::ParamOr(*this, 0, 0));
}

CmdDisplayColor::SetAutoColorMode::SetAutoColorMode() {
    SetDesc(L"Set auto color mode.");
    AddParam("SETAUTO", OVELCMD_TYPE_VALUE, L"Result 1.Auto 0.Not set");
}
void CmdDisplayColor::SetAutoColorMode::Run() {
    const int automatic = ovelcmd::ParamOr(*this, 0, 0);
    // Only exactly 1 switches the enhancer on; 2 is cached and stored as off. The cache is set
    // along with the registry because IsColorEngineOnCached() does not read the registry again.
    SetColorEngineOnCached(automatic == 1);
    StoreColorEngineOnOff(automatic == 1);
    ::SetMovieColorEnhancerEnable(automatic);
}

CmdDisplayColor::GetIntelSupport::GetIntelSupport() {
    SetDesc(L"Check whether graphic device is Intel or not.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Config 1.Intel 0.Others");
}
void CmdDisplayColor::GetIntelSupport::Run() {
    InitColorLibrary();
    const ColourLibraryState& state = TheColourLibrary();
    // The two flags are joined, so the result is also set when only the NVIDIA one is.
    SetResult(0, state.intelColorSupport | state.nvidiaColorSupport);
}

CmdDisplayColor::RecoverColorMode::RecoverColorMode() {
    SetDesc(L"Recover Color Mode");
    AddParam("SETMODE", OVELCMD_TYPE_VALUE, L"Configuration");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdDisplayColor::RecoverColorMode::Run() {
    if (!AdoptUser(*this, 1)) return;
    InitColorLibrary();
    const int mode = ReadDisplayColorModeNo10();
    // The stored mode is applied again only where intelColorSupport is not 1. The library is
    // initialised above, before its state is read.
    if (TheColourLibrary().intelColorSupport != 1) ApplyDisplayColorMode(mode);
}

// ---- MovieColorEnhancer ------------------------------------------------------------------

MovieColorEnhancer::CmdStart::CmdStart() {
    SetDesc(L"Start MovieColorEnhancer");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void MovieColorEnhancer::CmdStart::Run() {
    if (!AdoptUser(*this, 0)) return;
    MovieColorEnhancerWnd::Instance().Create(ModuleInstance());
}

MovieColorEnhancer::CmdStop::CmdStop() { SetDesc(L"Stop MovieColorEnhancer"); }
void MovieColorEnhancer::CmdStop::Run() { MovieColorEnhancerWnd::Instance().Destroy(); }

MovieColorEnhancer::CmdIsRunning::CmdIsRunning() {
    SetDesc(L"Check MovieColorEnhancer is running");
    AddResult("ISRUNNING", OVELCMD_TYPE_VALUE, L"Running 1, Stop 0");
}
// Running means that the enhancer window exists; whether the switch is on plays no part.
void MovieColorEnhancer::CmdIsRunning::Run() { SetResult(0, MovieColorEnhancerWnd::Instance().Window() ? 1 : 0); }

MovieColorEnhancer::CmdSetOn::CmdSetOn() { SetDesc(L"Set ColorSmoothEffector On value to Registry"); }
void MovieColorEnhancer::CmdSetOn::Run() {
    // The cache takes effect at once for this process, and the registry keeps the choice for the
    // next start. A failed write is swallowed, so the switch can be on here and still be off after
    // a restart.
    SetColorEngineOnCached(true);
    StoreColorEngineOnOff(true);
}

MovieColorEnhancer::CmdSetOff::CmdSetOff() { SetDesc(L"Set ColorSmoothEffector Off value to Registry"); }
void MovieColorEnhancer::CmdSetOff::Run() {
    SetColorEngineOnCached(false);
    StoreColorEngineOnOff(false);
}

MovieColorEnhancer::CmdIsOn::CmdIsOn() {
    SetDesc(L"Check ColorSmoothEffector Registry value is On or Off");
    AddResult("IS_ON", OVELCMD_TYPE_VALUE, L"1 : On, 0 : Off");
}
// Answers from the cache: a registry change made elsewhere after the first read does not show.
void MovieColorEnhancer::CmdIsOn::Run() { SetResult(0, IsColorEngineOnCached() ? 1 : 0); }

MovieColorEnhancer::CmdApplyEffect::CmdApplyEffect() {
    SetDesc(L"Change color configuration with MCE mode");
    AddParam("PROCESSID", OVELCMD_TYPE_VALUE, L"Movie Player Process ID");
    AddParam("PROCESSNAME", OVELCMD_TYPE_STRING, L"Process name of Movie Player");
}
void MovieColorEnhancer::CmdApplyEffect::Run() {
    // Only the id counts; the declared process name is not read. Id 0 is refused.
    const auto processId = static_cast<DWORD>(ovelcmd::ParamOr(*this, 0, 0));
    if (processId == 0) return;
    ColorSmoothEffector& effector = ColorSmoothEffector::Instance();
    if (effector.IsApplied(processId)) {
        Trace(L"DetectVideoPlayback: \uC774\uBBF8 Color \uC801\uC6A9\uB41C \uD504\uB85C\uC138\uC2A4\uC784......");
        return;
    }
    effector.DetectVideoPlayback(processId);
}

MovieColorEnhancer::CmdRestoreEffect::CmdRestoreEffect() {
    SetDesc(L"(MovieColorEnhancer) Restore effect of Movie Player color setting");
    AddParam("PROCESSID", OVELCMD_TYPE_VALUE, L"Movie Player process ID");
    AddParam("PROCESSNAME", OVELCMD_TYPE_STRING, L"Movie Player Process Name");
    // The flag is raised ahead of Run() because the watch continues in OnTimer() after Run() has
    // returned. Both clear it when there is nothing left to watch.
    Command::SetRunFlag(true);
}
void MovieColorEnhancer::CmdRestoreEffect::Run() {
    // Kept in a member because OnTimer() and Cancel() need it later.
    processId_ = static_cast<DWORD>(ovelcmd::ParamOr(*this, 0, 0));
    if (ColorSmoothEffector::Instance().IsApplied(processId_)) {
        Trace(L"DetectVideoPlayback: \uC774\uBBF8 Color \uC801\uC6A9\uB41C \uD504\uB85C\uC138\uC2A4\uC784......");
        StartTimer(interval_);
    } else {
        SetRunFlag(false);
    }
}
void MovieColorEnhancer::CmdRestoreEffect::OnTimer() {
    // Each tick stops the timer and starts it again at the end, which lets the interval change
    // between checks.
    StopTimer();
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId_));
    // A module snapshot that cannot be taken is read as the end of the player, and only then are
    // the colours restored.
    if (snapshot.get() == INVALID_HANDLE_VALUE) {
        ticks_ = 0;
        SetRunFlag(false);
        ColorSmoothEffector::Instance().RestoreIfLastPlayer(processId_);
        return;
    }
    snapshot.reset();
    ++ticks_;
    // The sixteenth check that still finds the player ends the watch without restoring. The id
    // stays in the effector's list, where the repeating checker goes on looking at it.
    if (ticks_ > kRestoreLastTick) {
        ticks_ = 0;
        SetRunFlag(false);
        return;
    }
    // Checks become rarer the longer the player lives. After the fourth, three follow at 1000 ms,
    // two at 1700 and seven at 3000, so the watch gives up about 27.4 seconds after the fourth
    // check.
    if (ticks_ == 4) interval_ = 1000;
    else if (ticks_ == 7) interval_ = 1700;
    else if (ticks_ == 9) interval_ = 3000;
    if (ticks_ == 4 || ticks_ == 7 || ticks_ == 9) Trace(L"CmdRestoreEffect: watch interval changed");
    StartTimer(interval_);
}
// Cancelling does not wait for the player to end: its id is given up at once, and the colours come
// back if it was the last one.
void MovieColorEnhancer::CmdRestoreEffect::Cancel() {
    StopTimer();
    Command::Cancel();
    ColorSmoothEffector::Instance().RestoreIfLastPlayer(processId_);
}

MovieColorEnhancer::CmdSetColorMode::CmdSetColorMode() {
    SetDesc(L"(MovieColorEnhancer) Set Movie Player Color Mode.\nSTANDARD:0\nVIDEO_PLAYBACK:1\n"
            L"REG_COLOR_NOEFFECT:2\nCOLOR_BRIGHT_UP:3\nCOLOR_VIDEO_PLAYBACK_NOT_SMOOTH:11\n"
            L"COLOR_NO_EFFECT_NOT_SMOOTH:12\nCOLOR_BRIGHT_UP_NOT_SMOOTH:13");
    AddParam("COLORMODE", OVELCMD_TYPE_VALUE, L"Color mode value");
}
void MovieColorEnhancer::CmdSetColorMode::Run() {
    // Going through the effector also publishes COLOR_MODE and notifies observers, which
    // CmdDisplayColor::SetColorMode does not do.
    ColorSmoothEffector::Instance().ApplyColorMode(ovelcmd::ParamOr(*this, 0, 0));
}

MovieColorEnhancer::CmdEffectorObserver::CmdEffectorObserver() {
    SetDesc(L"Add Observer for getting ColorSmoothEffector status information");
    AddParam("ISATTACH", OVELCMD_TYPE_VALUE, L"1 : Attach, 0 : Detach");
    AddParam("OBSERVER", OVELCMD_TYPE_OBSERVER, L"Observer Pointer");
    // The order fixes the event numbers used in Update(): 0 mode, 1 icon, 2 text.
    AddEvent("COLOR_MODE", OVELCMD_TYPE_VALUE, L"Color Mode (Please check it on MovieColorEnhancer::CmdSetColorMode)");
    AddEvent("SHOWICON", OVELCMD_TYPE_VALUE,
             L"Color Setting starting status (0: Color Setting Terminated, 1:Color Setting starts, -1: No "
             L"relationship with color setting");
    AddEvent("MSG", OVELCMD_TYPE_STRING, L"\uC774\uBCA4\uD2B8\uC5D0 \uB300\uD55C \uC124\uBA85");
    // An ordinary instance attaches the shared relay, not itself. The relay skips this while it is
    // being built and is attached by Relay() afterwards.
    if (!g_buildingRelay) ColorSmoothEffector::Instance().Attach(&Relay());
}

void MovieColorEnhancer::CmdEffectorObserver::Run() {
    // Observers and the run flag belong to the relay, so the instance that received the command is
    // only a messenger.
    MovieColorEnhancer::CmdEffectorObserver& relay = Relay();
    const int attach = ovelcmd::ParamOr(*this, 0, 0);
    void* pointer = ovelcmd::ParamOr<void*>(*this, 1, nullptr);
    // A client passes a raw number: only the engine's own window object is
    // called through; any other value stands for the placeholder.
    Observer* observer = &EffectorRelay();
    // The pointer is compared and never dereferenced. The window is cast to Observer first because
    // a base class can sit at another address than the whole object, and the client's number
    // stands for the Observer part.
    if (MovieColorEnhancerWnd* window = MovieColorEnhancerWnd::Existing();
        window && pointer == static_cast<void*>(static_cast<Observer*>(window)))
        observer = window;
    // 1 attaches and 0 detaches; another value does nothing.
    if (attach == 1) {
        relay.Attach(observer);
        relay.Command::SetRunFlag(true);
    } else if (attach == 0) {
        relay.Detach(observer);
        relay.Cancel();
    }
}

void MovieColorEnhancer::CmdEffectorObserver::Update(Subject* subject) {
    // Values are read by name, so a notification from a different subject is turned away first.
    if (!subject || subject->GetSubjectName() != "ColorSmoothEffector") return;
    auto read = [subject](const char* key) {
        int value = 0;
        subject->getValue(key, value);
        return value;
    };
    // This is the mode at the moment of the signal. SwitchToMovieMode() pulses MOVIE_COLOR_ON
    // before it applies the movie mode, so the event still carries the earlier value.
    const int mode = read("COLOR_MODE");
    int show = 0;
    const wchar_t* text = nullptr;
    // Both values are up only during their own pulse. Notifications for APPLIED or RESTORED find
    // both at 0 and send no event.
    if (read("MOVIE_COLOR_ON") != 0) {
        show = 1;
        text = L"Show Icon (Movie Color On)";
    } else if (read("MOVIE_COLOR_OFF") != 0) {
        text = L"Show Icon (Movie Color Off)";
    } else {
        return;
    }
    // The relay counts as running once a client has attached through Run(); before that, signals
    // are dropped.
    if (!IsRunning()) return;
    setValue("__ENABLE_XML_NOTIFY__", 1);
    // All three events are filled before Notify(), so that observers find a complete set.
    SetEvent(0, mode);
    SetEvent(1, show);
    SetEvent(2, std::wstring(text));
    Notify(this);
    Processor().Update(this);
}
