#include "service.h"

#include "launch.h"
#include "launch_record.h"

#include <startup_names.h>

#include <ovel/account.h>
#include <ovel/protected_folder.h>
#include <ovel/security_ids.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <sddl.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace launcher {

namespace {

constexpr DWORD kControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_SESSIONCHANGE;
constexpr DWORD kStopWaitHintMs = 10000;
// How often a request name that another program holds is tried again.
constexpr DWORD kNameRetryMs = 10000;

// System and administrators get everything; users logged on at a session
// may set the event and write a request, nothing more.
constexpr wchar_t kEventSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100002;;;IU)";
constexpr wchar_t kMappingSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00000006;;;IU)";

class ServiceContext {
public:
    ovel::UniqueHandle stop_event;
    ovel::UniqueHandle request_event;
    ovel::UniqueHandle request_mapping;
    std::vector<LaunchRecord> programs;
    SERVICE_STATUS_HANDLE status_handle = nullptr;

    void ReportServiceState(DWORD state, DWORD wait_hint = 0) {
        std::lock_guard<std::mutex> lock(status_lock_);
        current_state_ = state;
        SERVICE_STATUS status = {};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted = state == SERVICE_STOPPED ? 0 : kControlsAccepted;
        status.dwWaitHint = wait_hint;
        if (state == SERVICE_STOP_PENDING) status.dwCheckPoint = ++check_point_;
        if (status_handle) ::SetServiceStatus(status_handle, &status);
    }
    void ReportCurrentState() {
        DWORD state;
        {
            std::lock_guard<std::mutex> lock(status_lock_);
            state = current_state_;
        }
        ReportServiceState(state, state == SERVICE_STOP_PENDING ? kStopWaitHintMs : 0);
    }

    // Starts every program of the list into the session on a thread of its
    // own. Nothing starts once the service is stopping.
    // For a request (end_hung), a server of the list that does not answer
    // is ended first: a new one would quit while the old one runs.
    void StartLaunchThread(DWORD session_id, bool end_hung = false);
    // Ends new starts and waits for the running ones.
    void JoinLaunchThreads();

private:
    struct LaunchJob {
        ServiceContext* context;
        DWORD session_id;
        bool end_hung;
    };
    static DWORD WINAPI LaunchProgramsThread(void* param);

    std::mutex status_lock_;
    DWORD current_state_ = SERVICE_START_PENDING;
    DWORD check_point_ = 0;
    std::mutex threads_lock_;
    std::vector<ovel::UniqueHandle> threads_;
    bool stopping_ = false;
    PendingStarts pending_;
};

DWORD WINAPI ServiceContext::LaunchProgramsThread(void* param) {
    auto* job = static_cast<LaunchJob*>(param);
    for (const LaunchRecord& entry : job->context->programs) {
        if (entry.DelayMs != 0) ::Sleep(entry.DelayMs);
        if (job->end_hung) EndHungServers(entry.ProgramPath, job->session_id);
        LaunchInSession(entry.ProgramPath, entry.Arguments, entry.WorkingFolder, job->session_id);
    }
    job->context->pending_.End(job->session_id);
    delete job;
    return 0;
}

void ServiceContext::StartLaunchThread(DWORD session_id, bool end_hung) {
    std::lock_guard<std::mutex> lock(threads_lock_);
    if (stopping_) return;
    threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                  [](const ovel::UniqueHandle& t) {
                                      return ::WaitForSingleObject(t.get(), 0) == WAIT_OBJECT_0;
                                  }),
                   threads_.end());
    if (!pending_.TryBegin(session_id)) {
        ovel::TraceLine(kTraceSource, L"a start for session " + std::to_wstring(session_id) +
                                          L" is pending already: the request is taken by it");
        return;
    }
    auto* job = new LaunchJob{this, session_id, end_hung};
    HANDLE thread = ::CreateThread(nullptr, 0, &LaunchProgramsThread, job, 0, nullptr);
    if (!thread) {
        pending_.End(session_id);
        delete job;
        return;
    }
    threads_.emplace_back(thread);
}

void ServiceContext::JoinLaunchThreads() {
    std::vector<ovel::UniqueHandle> running;
    {
        std::lock_guard<std::mutex> lock(threads_lock_);
        stopping_ = true;
        running.swap(threads_);
    }
    for (const ovel::UniqueHandle& t : running) ::WaitForSingleObject(t.get(), INFINITE);
}

DWORD WINAPI LauncherCtrlHandler(DWORD control, DWORD event_type, void* event_data, void* context_param) {
    auto* context = static_cast<ServiceContext*>(context_param);
    switch (DecideControl(control, event_type)) {
    case ControlAction::Stop:
        context->ReportServiceState(SERVICE_STOP_PENDING, kStopWaitHintMs);
        ::SetEvent(context->stop_event.get());
        break;
    case ControlAction::LaunchForLogon: {
        const auto* note = static_cast<const WTSSESSION_NOTIFICATION*>(event_data);
        if (note && !ovel::SessionUserName(note->dwSessionId).empty()) context->StartLaunchThread(note->dwSessionId);
        break;
    }
    case ControlAction::ReportState:
        context->ReportCurrentState();
        break;
    case ControlAction::Nothing:
        break;
    }
    return NO_ERROR;
}

// An object of the name made first by another program (a user may make
// one in the global namespace before the service starts) is not used: its
// maker could take the requests or change its list. One line tells it.
ovel::UniqueHandle Refused(HANDLE object, const wchar_t* name, bool& told) {
    const ovel::UniqueHandle closed(object);
    if (!told)
        ovel::TraceLine(kTraceSource, std::wstring(name) + L" already exists and is not the launcher's: not used; "
                                                           L"taken once the other program lets it go");
    told = true;
    return {};
}

// Both names are in the global namespace, where clients of every session
// look, whichever session the service runs in.
ovel::UniqueHandle CreateGuarded(const wchar_t* sddl, bool mapping, const wchar_t* name, bool& told) {
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.put(), nullptr))
        return {};
    SECURITY_ATTRIBUTES sa = {sizeof sa, descriptor.get(), FALSE};
    HANDLE h = mapping ? ::CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, sizeof(LaunchRecord), name)
                       : ::CreateEventW(&sa, FALSE, FALSE, name);
    const DWORD error = ::GetLastError();
    descriptor.reset();
    if (!h) {
        if (error == ERROR_ACCESS_DENIED) return Refused(nullptr, name, told);
        return {};
    }
    ovel::UniqueHandle own;
    if (error == ERROR_ALREADY_EXISTS && (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.put()) ||
                                          !OwnerIsAccountOf(ovel::ObjectOwner(h), own.get())))
        return Refused(h, name, told);
    told = false;
    return ovel::UniqueHandle(h);
}

// Copies the request out of the mapping. A request carries only the session.
bool ReadRequest(HANDLE mapping, DWORD& session_id) {
    ovel::UniqueMapView view(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(LaunchRecord)));
    if (!view) return false;
    LaunchRecord request;
    std::memcpy(&request, view.get(), sizeof request);
    session_id = request.SessionId;
    return true;
}

void WriteServerStartValue() {
    ovel::UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovelstartup::kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS)
        return;
    DWORD value = ovelstartup::kServerStartLauncher;
    ::RegSetValueExW(key.get(), ovelstartup::kServerStartValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value);
}

}  // namespace

void WINAPI LauncherServiceMain(DWORD, LPWSTR*) {
    // Static: the dispatcher may still call the control handler while the
    // service thread winds down.
    static ServiceContext context;
    context.status_handle = ::RegisterServiceCtrlHandlerExW(kServiceName, &LauncherCtrlHandler, &context);
    if (!context.status_handle) return;

    WriteServerStartValue();
    // The users' programs find their folders below the suite's made (only
    // the system side may make the suite's folder).
    ovel::MakeUsersDataFolders();
    context.stop_event.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (context.stop_event) {
        context.programs = LoadProgramList(OwnFolder());
        DWORD console = ::WTSGetActiveConsoleSessionId();
        if (console != 0) context.StartLaunchThread(console);
        context.ReportServiceState(SERVICE_RUNNING);

        bool event_told = false, mapping_told = false;
        for (;;) {
            // Names another program holds are tried again until they are free.
            if (!context.request_event)
                context.request_event = CreateGuarded(kEventSddl, false, ovel::kLauncherEventName, event_told);
            if (!context.request_mapping)
                context.request_mapping = CreateGuarded(kMappingSddl, true, ovel::kLauncherMappingName, mapping_told);
            const bool requests = context.request_event && context.request_mapping;
            HANDLE events[] = {context.stop_event.get(), context.request_event.get()};
            const DWORD which = ::WaitForMultipleObjects(requests ? 2 : 1, events, FALSE,
                                                         requests ? INFINITE : kNameRetryMs);
            if (which == WAIT_TIMEOUT) continue;
            if (which != WAIT_OBJECT_0 + 1) break;
            DWORD session_id = 0;
            // Only a session with a logged-on user gets a start; whatever
            // else the request says, the program list decides what starts.
            if (ReadRequest(context.request_mapping.get(), session_id) && !ovel::SessionUserName(session_id).empty())
                context.StartLaunchThread(session_id, true);
        }
    }
    context.JoinLaunchThreads();
    context.request_mapping.reset();
    context.request_event.reset();
    context.programs.clear();
    context.ReportServiceState(SERVICE_STOPPED);
}

}  // namespace launcher
