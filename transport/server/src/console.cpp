/*
 * Queues text for standard output and lets one background thread write it, so callers don't wait
 * on a slow console or pipe. ConsoleWrite appends to a bounded queue, and the first accepted text
 * starts the thread, which gathers, joins and writes what is queued. ConsoleStop refuses further
 * text and gives the thread a limited time to drain the rest.
 */
#include "server.h"

#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace cmdserver {

namespace {

constexpr std::size_t kMaxQueuedBytes = 1 << 20;
constexpr DWORD kGatherMs = 50;

class Console {
public:
    void Write(std::string_view text) {
        HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (!out || out == INVALID_HANDLE_VALUE) return;
        std::lock_guard<std::mutex> guard(lock_);
        // Text is dropped whole, never cut: with 1,048,000 bytes queued, 576 more fit and 577 do
        // not.
        if (stopping_ || queued_ + text.size() > kMaxQueuedBytes) return;
        if (!writer_) {
            // Set before the thread starts, because the thread reads it without the lock; later
            // calls keep this first handle.
            out_ = out;
            writer_.reset(::CreateThread(nullptr, 0, &Console::ThreadMain, this, 0, nullptr));
            if (!writer_) return;
        }
        queue_.emplace_back(text);
        queued_ += text.size();
        wake_.notify_one();
    }

    // Lets the writer finish what is queued, for at most a short while.
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
            wake_.notify_one();
        }
        if (writer_) ::WaitForSingleObject(writer_.get(), 2000);
    }

private:
    static DWORD WINAPI ThreadMain(void* self) {
        static_cast<Console*>(self)->Run(static_cast<Console*>(self)->out_);
        return 0;
    }

    // Lines that come close together are written together: one write per
    // gathering time, not one per line on the request path's heels.
    void Run(HANDLE out) {
        for (;;) {
            std::string text;
            {
                std::unique_lock<std::mutex> guard(lock_);
                wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
                // Reached with an empty queue only when stopping, so whatever was queued before
                // the stop is written first.
                if (queue_.empty()) return;
                if (!stopping_) {
                    // Unlocked while sleeping, so callers can keep adding lines to this batch.
                    guard.unlock();
                    ::Sleep(kGatherMs);
                    guard.lock();
                }
                for (const std::string& line : queue_) text += line;
                queue_.clear();
                queued_ = 0;
            }
            DWORD written = 0;
            ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::size_t queued_ = 0;
    bool stopping_ = false;
    HANDLE out_ = nullptr;
    ovel::UniqueHandle writer_;
};

Console& TheConsole() {
    static Console* console = new Console;  // outlives static destruction
    return *console;
}

}  // namespace

void ConsoleWrite(std::string_view text) {
    try {
        TheConsole().Write(text);
    } catch (...) {
        ovel::Trace(L"Command server: a console line was not written (exception)\n");
    }
}

void ConsoleStop() { TheConsole().Stop(); }

}  // namespace cmdserver
