#include <ovelcmd/engine/command_processor.h>

#include <ovelcmd/engine/category_tree.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/shield.h>

#include <ovelbase/Command.h>
#include <ovelbase/CommandDesc.h>
#include <ovelbase/Property.h>

#include <ovel/request_timing.h>

#include "engine_seams.h"
#include "handle_table.h"

#include <ovel/trace.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>

namespace ovelcmd {

namespace {

constexpr const char* kTickCountKey = "_TICKCOUNT_";
constexpr const char* kTrashKey = "_TRASH_COMMAND";

DWORD SystemTick() { return ::GetTickCount(); }

std::atomic<seams::TickSource> g_tick_source{&SystemTick};

void RunGuarded(Command* command) noexcept {
    try {
        command->Run();
    } catch (const PropertyException& e) {
        ::OutputDebugStringW((L"Command run: " + e.getMessageW() + L"\n").c_str());
    } catch (const CommandDescException& e) {
        ::OutputDebugStringW((L"Command run: " + e.getMessageW() + L"\n").c_str());
    } catch (...) {
        ::OutputDebugStringW(L"Command run: exception\n");
    }
}

}  // namespace

namespace seams {
void SetTickSource(TickSource source) noexcept { g_tick_source = source ? source : &SystemTick; }
DWORD CurrentTick() noexcept { return g_tick_source.load()(); }
}  // namespace seams

// ---- CmdMonitorObserver ----------------------------------------------------

void CmdMonitorObserver::Update(Subject* subject) {
    auto* command = dynamic_cast<Command*>(subject);
    if (!command) return;
    const OVELCMD_HANDLE handle = Handles().HandleForReport(command);
    std::vector<OVELCMD_CALLBACK> callbacks;
    {
        std::lock_guard<std::mutex> guard(lock_);
        callbacks = callbacks_;  // a callback may detach itself
    }
    for (OVELCMD_CALLBACK callback : callbacks) callback(handle);
}

void CmdMonitorObserver::AddCallback(OVELCMD_CALLBACK callback) noexcept {
    if (!callback) return;
    std::lock_guard<std::mutex> guard(lock_);
    for (OVELCMD_CALLBACK existing : callbacks_) {
        if (existing == callback) return;
    }
    try {
        callbacks_.push_back(callback);
    } catch (...) {
        ovel::Trace(L"CmdMonitorObserver: a monitor callback was not added (exception)\n");
    }
}

void CmdMonitorObserver::RemoveCallback(OVELCMD_CALLBACK callback) noexcept {
    if (!callback) return;
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
        if (*it == callback) {
            callbacks_.erase(it);
            return;
        }
    }
}

std::size_t CmdMonitorObserver::CallbackCount() const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    return callbacks_.size();
}

CmdMonitorObserver& MonitorRelay() noexcept {
    static CmdMonitorObserver relay;
    return relay;
}

CmdMonitorObserver& ObserverRelay() noexcept {
    static CmdMonitorObserver relay;
    return relay;
}

CmdMonitorObserver& EffectorRelay() noexcept {
    static CmdMonitorObserver relay;
    return relay;
}

// ---- CommandProcessor ------------------------------------------------------

CommandProcessor::CommandProcessor() {
    // Built first, so destroyed after the processor's own shutdown sweep.
    Handles();
    RootCategory();
    MonitorRelay();
    ObserverRelay();
    EffectorRelay();
}

CommandProcessor::~CommandProcessor() { Sweep(true); }

CommandProcessor& Processor() noexcept {
    static CommandProcessor processor;
    return processor;
}

int CommandProcessor::Push(Command* command, bool bypass) noexcept {
    if (!command) return 0;
    OVEL_TIMED_SECTION(take, 0, "push: take");
    if (!Handles().TakeForProcessor(command)) {
        ::OutputDebugStringW(L"CommandProcessor: push refused (prototype or command already kept)\n");
        return 0;
    }
    OVEL_END_SECTION(take);
    int result = 0;
    try {
        if (UacFlag() && command->IsShield() && !bypass) {
            result = -1;
        } else if (command->CanExecute()) {
            const bool was_running = command->IsRunning();
            OVEL_TIMED_SECTION(enter, 1, "push: monitors");
            monitors_.Notify(command);
            command->Attach(this);
            OVEL_END_SECTION(enter);
            OVEL_TIMED_SECTION(run, 2, "push: run");
            RunGuarded(command);
            OVEL_END_SECTION(run);
            OVEL_TIMED_SECTION(leave, 3, "push: observers");
            if (!was_running) observers_.Notify(command);
        }
    } catch (...) {
        ovel::Trace(L"CommandProcessor: a pushed command ended in an exception; it is kept\n");
        // The command is ours now: keep it whatever happened.
    }
    // Sweep before the append: a push never discards what it has just run.
    OVEL_TIMED_SECTION(sweep, 4, "push: sweep");
    Sweep(false);
    OVEL_END_SECTION(sweep);
    OVEL_TIMED_SECTION(append, 5, "push: append");
    Append(command);
    return result;
}

void CommandProcessor::Update(Subject* subject) {
    if (!subject) return;
    try {
        if (FindCommandByName(RootCategory(), subject->GetSubjectNameW())) observers_.Notify(subject);
    } catch (...) {
        ovel::Trace(L"CommandProcessor: a command change was not passed on (exception)\n");
    }
}

void CommandProcessor::Append(Command* command) noexcept {
    try {
        command->setValue(kTickCountKey, 0);
        std::lock_guard<std::mutex> guard(lock_);
        keep_.push_back(Kept{command, 0});
        if (ages_known_) {
            try {
                unstamped_.push_back(std::prev(keep_.end()));
            } catch (const std::bad_alloc&) {
                ages_known_ = false;  // the next sweep looks at every command
            }
        }
    } catch (...) {
        ovel::Trace(L"CommandProcessor: a command could not be kept and is destroyed (exception)\n");
        // Could not be kept: destroy it rather than leave a handle nobody frees.
        command->Cancel();
        Destroy(command);
    }
}

void CommandProcessor::Destroy(Command* command) noexcept {
    Handles().Remove(command);
    delete command;
}

// Stamps an idle command on the first sweep that finds it idle and tells
// whether its 45000 ms have passed since. Only the processor writes the
// stamp, so once written it is taken from the keep list: a full sweep visits
// every kept command, and a keyed property read for each would make it cost
// more the more commands are kept.
bool CommandProcessor::IsDue(Kept& kept, bool* fresh) noexcept {
    if (fresh) *fresh = false;
    try {
        if (kept.stamp == 0) {
            Command* command = kept.command;
            std::uint32_t stamp = 0;
            try {
                stamp = static_cast<std::uint32_t>(command->GetValue(kTickCountKey));
            } catch (const PropertyException& e) {
                ::OutputDebugStringW((e.getMessageW() + L"\n").c_str());
            }
            if (stamp == 0) {
                stamp = seams::CurrentTick();
                command->setValue(kTickCountKey, static_cast<int>(stamp));
                if (stamp == 0) return false;  // a tick of 0 reads as unstamped: try again next sweep
                if (fresh) *fresh = true;
            }
            kept.stamp = stamp;
        }
        // Elapsed time in modular arithmetic, so that the tick count wrapping
        // after 49.7 days neither discards early nor keeps for ever.
        const std::uint32_t elapsed = seams::CurrentTick() - kept.stamp;
        return elapsed > kIdleMilliseconds;
    } catch (...) {
        ovel::Trace(L"CommandProcessor: the age of a command was not read (exception)\n");
        return false;
    }
}

// A sweep that discards nothing, made while no stamped command can be due:
// it stamps the idle unstamped commands (as a full sweep would) and leaves
// the rest alone, so a push does not cost more the more commands are kept.
// False when a full sweep is needed: a stamp may be due, the clock went
// back, or a command brought a stamp of its own.
bool CommandProcessor::QuickSweep() noexcept {
    constexpr std::uint32_t kForwardLimit = 0x7FFFFFFFu;  // a larger step reads as the clock going back
    std::lock_guard<std::mutex> guard(lock_);
    if (!ages_known_) return false;
    const std::uint32_t now = seams::CurrentTick();
    const std::uint32_t step = now - last_tick_;
    if (step > kForwardLimit) return false;
    if (any_stamped_ && oldest_age_ + step > kIdleMilliseconds) return false;
    oldest_age_ += step;
    last_tick_ = now;
    for (auto it = unstamped_.begin(); it != unstamped_.end();) {
        Kept& kept = **it;
        if (kept.command->IsRunning()) {
            ++it;
            continue;
        }
        bool fresh = false;
        const bool due = IsDue(kept, &fresh);
        if (kept.stamp == 0) {
            ++it;
            continue;
        }
        if (due || !fresh) {
            ages_known_ = false;
            return false;
        }
        // A stamp from the clock: at or after last_tick_, or (a clock that
        // went back a little meanwhile) just before it.
        const std::uint32_t age = last_tick_ - kept.stamp;
        if (age <= kForwardLimit) {
            if (!any_stamped_ || age > oldest_age_) oldest_age_ = age;
        } else {
            if (!any_stamped_) oldest_age_ = 0;
            oldest_age_ += kept.stamp - last_tick_;
            last_tick_ = kept.stamp;
        }
        any_stamped_ = true;
        it = unstamped_.erase(it);
    }
    return true;
}

// After the last full sweep in progress ends, under lock_.
void CommandProcessor::LearnAges() noexcept {
    ages_known_ = false;
    unstamped_.clear();
    any_stamped_ = false;
    oldest_age_ = 0;
    last_tick_ = seams::CurrentTick();
    try {
        for (auto it = keep_.begin(); it != keep_.end(); ++it) {
            if (it->stamp == 0) {
                unstamped_.push_back(it);
                continue;
            }
            const std::uint32_t age = last_tick_ - it->stamp;
            if (age > kIdleMilliseconds) return;  // due soon, or a stamp ahead of the clock
            if (!any_stamped_ || age > oldest_age_) oldest_age_ = age;
            any_stamped_ = true;
        }
    } catch (const std::bad_alloc&) {
        unstamped_.clear();
        return;
    }
    ages_known_ = true;
}

void CommandProcessor::Sweep(bool shutdown) noexcept {
    if (!shutdown && QuickSweep()) return;
    std::list<Kept> work;
    {
        std::lock_guard<std::mutex> guard(lock_);
        work.splice(work.end(), keep_);
        ages_known_ = false;
        unstamped_.clear();
        ++full_sweeps_;
    }
    std::list<Kept> kept;
    while (!work.empty()) {
        Command* command = work.front().command;
        if (!command) {
            work.pop_front();
            continue;
        }
        if (shutdown) {
            work.pop_front();
            try {
                command->Cancel();
            } catch (...) {
                ovel::Trace(L"CommandProcessor: a command did not cancel at shut-down (exception)\n");
            }
            Destroy(command);
            continue;
        }
        bool discard = false;
        try {
            discard = !command->IsRunning() && IsDue(work.front());
        } catch (...) {
            ovel::Trace(L"CommandProcessor: the state of a command was not read in the sweep (exception)\n");
        }
        if (!discard) {
            kept.splice(kept.end(), work, work.begin());
            continue;
        }
        work.pop_front();
        try {
            command->SetValue(kTrashKey, 1);
            observers_.Notify(command);
        } catch (...) {
            ovel::Trace(L"CommandProcessor: the trash notice of a discarded command was not sent (exception)\n");
        }
        Destroy(command);
    }
    std::lock_guard<std::mutex> guard(lock_);
    keep_.splice(keep_.end(), kept);
    if (--full_sweeps_ == 0) LearnAges();
}

std::size_t CommandProcessor::KeptCount() const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    return keep_.size();
}

}  // namespace ovelcmd
