#include <ovelmfc/handoff.h>

#include <ovel/unique_handle.h>

#include <memory>

namespace {

struct DetachedJob {
    std::function<void()> work;
    HMODULE module;  // held until the thread ends: the window may go first
};

DWORD WINAPI RunDetached(void* argument) {
    std::unique_ptr<DetachedJob> job(static_cast<DetachedJob*>(argument));
    job->work();
    const HMODULE module = job->module;
    // The work's captures are the module's code too: they go before it.
    job.reset();
    if (module) ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

}  // namespace

bool ovelmfc::StartDetachedWorker(std::function<void()> work) {
    ovel::UniqueModule module;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunDetached),
                         module.put());
    auto* job = new DetachedJob{std::move(work), module.get()};
    if (const ovel::UniqueHandle thread{::CreateThread(nullptr, 0, &RunDetached, job, 0, nullptr)}) {
        module.release();  // the thread frees it
        return true;
    }
    delete job;
    return false;
}
