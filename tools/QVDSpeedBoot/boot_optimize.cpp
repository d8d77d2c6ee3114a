/*
 * Runs one of three jobs from a hidden dialog: park the start-up entries, restore them, or start
 * the parked ones gradually at log-on. The first two finish inside OnInitDialog, which then posts
 * WM_CLOSE. The log-on run loads the stored entries into m_storedItems and lets timers drive it:
 * launch ticks start an entry when the processor load permits, a deadline starts what is left, and
 * a settle timer leads to LearnExemptItems and the end. m_nextStored is the position shared by the
 * launch tick and the deadline, and it must be stepped back whenever a failed launch removes an
 * entry.
 */
#include "boot_optimize.h"

#include "startup_collection.h"

#include <ovel/file_exists.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <pdhmsg.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace qvd {

namespace {

constexpr DWORD kCommandChars = 510;
constexpr wchar_t kRundll[] = L"RUNDLL32.EXE";

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// WOW64 file-system redirection off while it lives. A 64-bit process has
// none to switch off.
class RedirectionOff {
public:
    // Switching redirection affects the calling thread only, so objects of this class must be
    // created and destroyed on the same thread, around just the calls that need it.
    RedirectionOff() noexcept { switched_ = ::Wow64DisableWow64FsRedirection(&old_) != FALSE; }
    ~RedirectionOff() {
        if (switched_) ::Wow64RevertWow64FsRedirection(old_);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;

private:
    PVOID old_ = nullptr;
    bool switched_ = false;
};

// The C runtime's search: the current folder, then the PATH folders.
bool FoundOnSearchPath(const std::wstring& name) {
    if (name.empty()) return false;
    wchar_t found[MAX_PATH] = {};
    ::_wsearchenv(name.c_str(), L"PATH", found);
    // The buffer stays an empty string when nothing was found, so its first character is the
    // answer.
    return found[0] != L'\0';
}

// Reads the folder from the 64-bit view, because a 32-bit process sees the x86 folder in its own
// view. Empty on failure, in which case LaunchStoredItem leaves the variable to ordinary
// expansion.
std::wstring ProgramFilesDir() {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                        KEY_ALL_ACCESS | KEY_WOW64_64KEY, key.put()) != ERROR_SUCCESS)
        return {};
    return ovel::ReadRegistryText(key.get(), L"ProgramFilesDir", 256, ovel::RegistryTextType::kAny)
        .value_or(std::wstring());
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // cannot be replaced again. The searched text must not be empty, and its case must match.
    for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::wstring ExpandCommand(const std::wstring& command) {
    wchar_t buffer[kCommandChars + 1] = {};
    const DWORD n = ::ExpandEnvironmentStringsW(command.c_str(), buffer, kCommandChars);
    // The returned count includes the terminator. A result that needs more than 510 characters
    // does not fit, and the command is then used unexpanded instead of cut short.
    return n == 0 || n > kCommandChars ? command : std::wstring(buffer);
}

bool CreateEntryProcess(const std::wstring& command, const std::wstring& folder) {
    // CreateProcessW may write into its command line, so it gets a private, terminated copy and
    // not the string's own buffer.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Without this flag wShowWindow would be ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // With no application name, Windows takes the program from the start of the command line. An
    // empty folder is passed as null, so the program inherits this process's current folder.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return false;
    // Started programs run on their own.
    const ovel::UniqueHandle started(process.hProcess), thread(process.hThread);
    return true;
}

}  // namespace

// ---- Processor load ----------------------------------------------------------------

ProcessorLoadSampler::~ProcessorLoadSampler() {
    // The counter belongs to the query, so it is removed while the query is still open.
    if (counter_) ::PdhRemoveCounter(counter_);
    if (query_) ::PdhCloseQuery(query_);
}

PDH_STATUS ProcessorLoadSampler::Open() {
    status_ = ::PdhOpenQueryW(nullptr, 0, &query_);
    if (status_ != ERROR_SUCCESS) {
        // A null query_ makes the later AddCounter and Sample calls answer PDH_INVALID_HANDLE, so
        // the caller may go on after a failed Open.
        query_ = nullptr;
        error_ = ::GetLastError();
    }
    return status_;
}

PDH_STATUS ProcessorLoadSampler::AddCounter() {
    if (!query_) return status_ = PDH_INVALID_HANDLE;
    wchar_t path[256] = {};
    // Builds "\Processor(_Total)\% Processor Time". The percent sign of the counter name arrives
    // as an argument, so it is not read as a format.
    std::swprintf(path, 256, L"\\%ls(%ls%ls)\\%ls", L"Processor", L"_Total", L"", L"% Processor Time");
    status_ = ::PdhAddCounterW(query_, path, 0, &counter_);
    if (status_ != ERROR_SUCCESS) {
        counter_ = nullptr;
        error_ = ::GetLastError();
    }
    return status_;
}

PDH_STATUS ProcessorLoadSampler::Sample() {
    if (!query_) return status_ = PDH_INVALID_HANDLE;
    // Processor time is a rate worked out between two collections, so one call alone gives
    // ReadLoad nothing to show. StartLogonRun takes the first sample and each launch tick another.
    status_ = ::PdhCollectQueryData(query_);
    return status_;
}

PDH_STATUS ProcessorLoadSampler::ReadLoad(LONG& load) {
    if (!counter_) return status_ = PDH_INVALID_HANDLE;
    PDH_FMT_COUNTERVALUE value = {};
    status_ = ::PdhGetFormattedCounterValue(counter_, PDH_FMT_LONG, nullptr, &value);
    if (status_ == ERROR_SUCCESS) load = value.longValue;
    return status_;
}

// ---- The dialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBootOptimize, CDialog)
    ON_WM_TIMER()
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

CBootOptimize::CBootOptimize(CWnd* parent, std::unique_ptr<ProcessorLoadSampler> sampler)
    : CDialog(IDD, parent), m_cpuSampler(std::move(sampler)) {}

CBootOptimize::~CBootOptimize() = default;

BOOL CBootOptimize::PreTranslateMessage(MSG* msg) {
    // Enter and Escape would otherwise reach the dialog's default handling and end it in the
    // middle of a log-on run.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CBootOptimize::OnInitDialog() {
    CDialog::OnInitDialog();
    // Cleared before the window is touched, because OnWindowPosChanging reads it and strips the
    // show flag from then on.
    m_bVisible = FALSE;
    ShowWindow(SW_HIDE);
    SetWindowText(L"QVDSpeedBoot");
    if (m_bSimpleOptimize) {
        RunOptimisation(m_candidateItems, m_bNoNativeView);
        // The close is posted, not sent, so it is handled after initialisation has returned and
        // the modal loop is running.
        PostMessage(WM_CLOSE);
    } else if (m_bUninstall) {
        RestoreAllItems(m_bNoNativeView);
        PostMessage(WM_CLOSE);
    } else {
        StartLogonRun();
    }
    return TRUE;
}

void CBootOptimize::OnWindowPosChanging(WINDOWPOS* position) {
    // The base class goes first so that the flag set or cleared below is the final word; the
    // dialog manager would otherwise show the window after OnInitDialog.
    CDialog::OnWindowPosChanging(position);
    if (m_bVisible) position->flags |= SWP_SHOWWINDOW;
    else position->flags &= ~SWP_SHOWWINDOW;
}

void CBootOptimize::StartTimer(UINT_PTR id, UINT ms) { SetTimer(id, ms); }
void CBootOptimize::StopTimer(UINT_PTR id) { KillTimer(id); }
void CBootOptimize::EndRun(int result) { EndDialog(result); }

// ---- The log-on run ---------------------------------------------------------------------

void CBootOptimize::StartLogonRun() {
    // Without the parked marker there is nothing to start. This run does not clear the marker, so
    // each later log-on starts the entries again until a restore deletes it.
    if (!ovel::EqualsNoCase(ReadBootMarker(), kMarkerParked)) {
        PostMessage(WM_CLOSE);
        return;
    }
    m_bEndAfterCheck = TRUE;
    m_storedItems.Clear();
    LoadStoredItems(m_storedItems, m_bNoNativeView);
    m_nextStored = 0;
    // A failing counter does not stop the run: m_cpuLoad then keeps its initial 0, which counts as
    // idle, and entries start at the launch tick's pace.
    if (m_cpuSampler->Open() == ERROR_SUCCESS) m_cpuSampler->AddCounter();
    m_cpuSampler->Sample();
    StartTimer(kLaunchTimer, kLaunchPeriodMs);
    StartTimer(kDeadlineTimer, kDeadlineMs);
}

void CBootOptimize::OnTimer(UINT_PTR id) {
    switch (id) {
        case kLaunchTimer: OnLaunchTick(); break;
        case kDeadlineTimer: OnDeadline(); break;
        case kSettleTimer: OnSettled(); break;
        default: break;
    }
    CDialog::OnTimer(id);
}

void CBootOptimize::OnLaunchTick() {
    m_cpuSampler->Sample();
    m_cpuSampler->ReadLoad(m_cpuLoad);
    // A load of exactly 30 still launches; at 31 the tick passes and the entry waits for a later
    // tick or the deadline.
    if (m_cpuLoad > kMaxIdleLoad) return;
    if (m_nextStored < m_storedItems.Count()) {
        const std::size_t index = m_nextStored++;
        // A failed launch erases the entry, and its successor moves into the same place. With five
        // entries and index 2 failing, m_nextStored goes from 3 back to 2, where the former index
        // 3 now stands.
        if (!LaunchStoredItem(index)) --m_nextStored;
    }
    if (m_nextStored >= m_storedItems.Count()) {
        StopTimer(kLaunchTimer);
        // The deadline timer stays armed. If launching ends after 118 seconds, the deadline at 120
        // finds nothing left and sets this same timer again, so the check comes at 125 seconds and
        // not at 133.
        StartTimer(kSettleTimer, kSettleAfterLaunchMs);
    }
}

void CBootOptimize::OnDeadline() {
    StopTimer(kLaunchTimer);
    StopTimer(kDeadlineTimer);
    // Processor load no longer matters here. The loop ends because each pass either moves the
    // index forward or shortens the list.
    while (m_nextStored < m_storedItems.Count()) {
        const std::size_t index = m_nextStored++;
        if (!LaunchStoredItem(index)) --m_nextStored;
    }
    StartTimer(kSettleTimer, kSettleAfterDeadlineMs);
}

void CBootOptimize::OnSettled() {
    // Window timers repeat, so it is stopped first to keep the check from running twice.
    StopTimer(kSettleTimer);
    LearnExemptItems();
    if (m_bEndAfterCheck) EndRun(IDOK);
}

bool CBootOptimize::LaunchStoredItem(std::size_t index) {
    // A copy, not a reference: on failure the list element is erased before ForgetStoredItem still
    // needs its name and kind.
    const StartupItem item = m_storedItems.Items()[index];
    std::wstring command = item.ItemValue;
    // These kinds mean the 64-bit program folder by %ProgramFiles%, which a 32-bit process would
    // expand to the x86 one. The replacement therefore has to come before ExpandCommand.
    if (item.LocalType == kScheduledTask || item.LocalType == kNativeMachineRun || item.LocalType == kNativeUserRun) {
        const std::wstring programFiles = ProgramFilesDir();
        if (!programFiles.empty()) command = ReplaceAll(command, L"%ProgramFiles%", programFiles);
    }
    command = ExpandCommand(command);
    bool started = false;
    if (!ovel::EqualsNoCase(item.ProcessName, kRundll)) {
        started = CreateEntryProcess(command, item.workingFolder);
        if (!started) {
            // A 32-bit process is redirected from System32 to SysWOW64; the second try reaches
            // programs that exist only in the real System32.
            RedirectionOff native;
            started = CreateEntryProcess(command, item.workingFolder);
        }
    } else if (LocateRundllTarget(command)) {
        // RUNDLL32 can start successfully and then fail on its DLL, so the DLL is looked up first.
        // The view in which it was found also decides which RUNDLL32 is started.
        if (m_bRundllNormalView) {
            started = CreateEntryProcess(command, item.workingFolder);
        } else {
            RedirectionOff native;
            started = CreateEntryProcess(command, item.workingFolder);
        }
    }
    if (started) return true;
    m_storedItems.Items().erase(m_storedItems.Items().begin() + static_cast<std::ptrdiff_t>(index));
    ForgetStoredItem(item);
    return false;
}

bool CBootOptimize::LocateRundllTarget(const std::wstring& command) {
    std::wstring path = Upper(command);
    const std::size_t rundll = path.find(kRundll);
    // std::size counts the terminator, 13 for 12 letters, so the character after the name goes
    // too. In "RUNDLL32.EXE" "C:\A\B.DLL",RUN the closing quote is dropped here, the cut after
    // .DLL removes ,RUN and the last quote removes the rest, leaving C:\A\B.DLL.
    if (rundll != std::wstring::npos) path.erase(0, std::min(path.size(), rundll + std::size(kRundll)));
    const std::size_t dll = path.find(L".DLL");
    if (dll != std::wstring::npos) path.erase(dll + 4);
    const std::size_t quote = path.rfind(L'"');
    if (quote != std::wstring::npos) path.erase(0, quote + 1);

    if (ovel::PathExists(path)) {
        m_bRundllNormalView = TRUE;
        return true;
    }
    {
        RedirectionOff native;
        if (ovel::PathExists(path) || FoundOnSearchPath(path)) {
            m_bRundllNormalView = FALSE;
            return true;
        }
    }
    // 32-bit Windows has no redirection to switch off, so the search above already covered the
    // normal view.
    if (m_bNoNativeView) return false;
    if (FoundOnSearchPath(path)) {
        m_bRundllNormalView = TRUE;
        return true;
    }
    return false;
}

void CBootOptimize::LearnExemptItems() {
    // A Run value that is present again although it was parked was written back by its program.
    // Such an entry leaves the store and becomes exempt, so the next optimisation does not park it
    // again; the Run value itself stays and Windows starts it.
    m_runItems.Clear();
    for (int kind : {static_cast<int>(kMachineRun), static_cast<int>(kUserRun), static_cast<int>(kNativeMachineRun),
                     static_cast<int>(kNativeUserRun)}) {
        if (m_bNoNativeView && (kind == kNativeMachineRun || kind == kNativeUserRun)) continue;
        ovel::UniqueRegKey key;
        if (::RegOpenKeyExW(RunKeyRoot(kind), kRunKey, 0, KEY_READ | RunKeyView(kind), key.put()) != ERROR_SUCCESS)
            continue;
        for (const RegistryText& value : ReadTextValues(key.get())) {
            if (IsReservedName(value.name)) continue;
            StartupItem item;
            item.ItemName = value.name;
            item.ItemValue = value.data;
            item.Type = value.type;
            item.LocalType = kind;
            item.bChecked = 0;
            m_runItems.Append(item);
        }
    }
    auto& stored = m_storedItems.Items();
    for (std::size_t i = 0; i < stored.size();) {
        bool rewritten = false;
        // Kind and name decide, not the data, so a program that writes its value back with a
        // changed command is still recognised.
        for (const StartupItem& run : m_runItems.Items())
            rewritten = rewritten || (run.LocalType == stored[i].LocalType &&
                                      ovel::EqualsNoCase(run.ItemName, stored[i].ItemName));
        if (!rewritten) {
            // The index advances only when nothing is erased, since erasing brings the next entry
            // to the same place.
            ++i;
            continue;
        }
        const StartupItem entry = stored[i];
        stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(i));
        ForgetStoredItem(entry);
        WriteExemptItem(entry);
    }
}

}  // namespace qvd
