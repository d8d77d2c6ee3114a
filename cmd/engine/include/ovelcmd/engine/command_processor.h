// The engine's one command processor: runs pushed commands on the pushing
// thread, tells monitors and observers, keeps every pushed command and
// discards it once it has been idle for 45000 ms.
#pragma once

#include <ovelcmd/ovelcmd.h>

#include <ovelbase/Subject.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

class Command;

namespace ovelcmd {

// Relays a notification to plain client callbacks, with the command's handle.
class CmdMonitorObserver : public Subject {
public:
    void Update(Subject* subject) override;
    void AddCallback(OVELCMD_CALLBACK callback) noexcept;     // no duplicates
    void RemoveCallback(OVELCMD_CALLBACK callback) noexcept;  // first equal entry
    [[nodiscard]] std::size_t CallbackCount() const noexcept;

private:
    mutable std::mutex lock_;
    std::vector<OVELCMD_CALLBACK> callbacks_;
};

// Enter callbacks, called when a run starts.
CmdMonitorObserver& MonitorRelay() noexcept;
// Exit and observer callbacks, called when a run ends, when a running
// command reports and when a kept command is discarded.
CmdMonitorObserver& ObserverRelay() noexcept;
// Attached to nothing by the engine: the movie colour effector observer
// command uses it as its default observer.
CmdMonitorObserver& EffectorRelay() noexcept;

class CommandProcessor : public Observer {
public:
    static constexpr unsigned kIdleMilliseconds = 45000;

    CommandProcessor();
    ~CommandProcessor() override;
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    // 0 handled, -1 held for elevation. `bypass` skips the elevation gate:
    // true for every push by engine code and for an exported push with flag 1.
    // A prototype, or an instance that the processor already keeps, is
    // refused with 0 and left alone. The processor owns every command it
    // accepts.
    int Push(Command* command, bool bypass) noexcept;
    // A kept command (or a long-lived engine command) reports: forwarded to
    // the observers when the subject is a registered command class.
    void Update(Subject* subject) override;
    // Discards idle commands; shutdown cancels and destroys every kept one
    // without telling anybody.
    void Sweep(bool shutdown) noexcept;

    Subject& Monitors() noexcept { return monitors_; }
    Subject& Observers() noexcept { return observers_; }
    [[nodiscard]] std::size_t KeptCount() const noexcept;

private:
    // A kept command and its idle stamp as last written to its "_TICKCOUNT_"
    // (0: not stamped yet).
    struct Kept {
        Command* command;
        std::uint32_t stamp;
    };

    using KeptEntry = std::list<Kept>::iterator;

    void Append(Command* command) noexcept;
    void Destroy(Command* command) noexcept;
    // `fresh` (when given) tells whether the entry was stamped from the clock just now.
    bool IsDue(Kept& kept, bool* fresh = nullptr) noexcept;
    bool QuickSweep() noexcept;
    void LearnAges() noexcept;

    std::list<Kept> keep_;
    Subject monitors_;
    Subject observers_;
    mutable std::mutex lock_;  // guards keep_ and what follows

    // What lets a sweep look at the unstamped commands only: every stamp in
    // keep_ is at most oldest_age_ ms before last_tick_, so none can be due
    // before oldest_age_ + (now - last_tick_) passes 45000. Known only while
    // no full sweep has commands out of keep_.
    bool ages_known_ = false;
    bool any_stamped_ = false;
    std::uint32_t last_tick_ = 0;
    std::uint64_t oldest_age_ = 0;
    std::vector<KeptEntry> unstamped_;  // while ages_known_: every entry of keep_ with stamp 0
    int full_sweeps_ = 0;               // in progress
};

CommandProcessor& Processor() noexcept;

}  // namespace ovelcmd
