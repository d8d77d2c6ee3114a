// The Task Scheduler 2.0 root folder and its tasks, reached the same way by
// the collection and by the task switches: COM for the thread (a thread
// already in a single-threaded apartment keeps it), the process security,
// the service, "\" and its tasks with the hidden ones.
#pragma once

#include <ovel/com_ptr.h>

#include <windows.h>
#include <taskschd.h>

#include <string>

namespace qvd {

class RootTasks {
public:
    // Failures are written to standard output, as the steps report them.
    RootTasks();
    ~RootTasks();
    RootTasks(const RootTasks&) = delete;
    RootTasks& operator=(const RootTasks&) = delete;

    [[nodiscard]] bool Ready() const noexcept { return tasks_.get() != nullptr; }
    // 0 when not ready or unreadable.
    [[nodiscard]] LONG Count() const;
    // 1-based, as the collection numbers its items.
    [[nodiscard]] bool At(LONG index, ovel::ComPtr<IRegisteredTask>& task) const;

private:
    ovel::ComScope com_;  // first: undone, when set up here, after the objects below
    ovel::ComPtr<ITaskService> service_;
    ovel::ComPtr<ITaskFolder> folder_;
    ovel::ComPtr<IRegisteredTaskCollection> tasks_;
};

// The text of a BSTR out-parameter, freed.
class Bstr {
public:
    Bstr() = default;
    ~Bstr();
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* put();
    [[nodiscard]] std::wstring text() const;
    [[nodiscard]] bool empty() const;

private:
    BSTR s_ = nullptr;
};

}  // namespace qvd
