// The fake command module: scripted commands, a push log and XML monitor
// notices, all through the simulated notebook (see fakecmd/fakecmd.h).
#include <fakecmd/fakecmd.h>

#include <simnb/state.h>

#include <ovel/text.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The type decides which field counts: number for OVELCMD_TYPE_VALUE, text for
// OVELCMD_TYPE_STRING. A default Value is the number 0, which is what a parameter that was never
// set becomes when a push fills the gaps.
struct Value {
    int type = OVELCMD_TYPE_VALUE;
    int number = 0;
    std::wstring text;
};

// One handle's state. The parameters are sparse and ordered by index, so the last key gives the
// highest index set; the results stay empty until a push replaces them as a whole.
struct Command {
    std::wstring name;
    std::map<int, Value> params;
    std::vector<Value> results;
};

// Guards g_commands and what its entries hold. It is not recursive, so it must be free whenever
// callbacks run: a callback that reads a parameter or result takes it again.
std::mutex g_lock;
// Entries are never erased, as that would shift the handles after them.
std::vector<Command> g_commands;  // handle = index + 1
std::vector<OVELCMD_CALLBACK> g_enter, g_exit;
std::vector<OVELCMD_XML_CALLBACK> g_xml_enter, g_xml_exit;
HWND g_window = nullptr;
HINSTANCE g_instance = nullptr;

// Call with g_lock held, and drop the pointer when the lock is released: a later
// OVELCMD_GetCommand can grow the vector and move its entries. Handle 0 and handles past the end
// give null.
Command* Find(OVELCMD_HANDLE h) {
    return h >= 1 && h <= g_commands.size() ? &g_commands[h - 1] : nullptr;
}

// Keeps empty fields, so "a", two separators and "b" give three parts, and an empty text gives one
// empty part. The list returned therefore has at least one element, which NoticeXml needs.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t sep) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
        if (at == std::wstring::npos) return parts;
        start = at + 1;
    }
}

// Turns a "Cmd:" script into results: "v:5", a tab and "s:on" give the number 5 and the text "on".
std::vector<Value> ScriptedResults(const std::wstring& script) {
    std::vector<Value> results;
    // Without this, Split's single empty part would become a result with the value 0 instead of no
    // results.
    if (script.empty()) return results;
    for (const std::wstring& item : Split(script, L'\t')) {
        Value v;
        if (item.rfind(L"s:", 0) == 0) {
            v.type = OVELCMD_TYPE_STRING;
            v.text = item.substr(2);
        } else {
            // Whatever does not start with "s:" is read as a number from its third character on,
            // so "v:12" gives 12; an item of two characters or fewer gives 0.
            v.number = static_cast<int>(wcstol(item.size() > 2 ? item.c_str() + 2 : L"0", nullptr, 10));
        }
        results.push_back(v);
    }
    return results;
}

// The size counts characters including the terminator: "hello" into a buffer of 4 leaves "hel". A
// null buffer or a size of 0 or less writes nothing.
void CopyOut(const std::wstring& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = L'\0';
}

void Remove(std::vector<OVELCMD_CALLBACK>& list, OVELCMD_CALLBACK cb) {
    auto it = std::find(list.begin(), list.end(), cb);
    if (it != list.end()) list.erase(it);
}
template <typename T>
void AddOnce(std::vector<T>& list, T cb) {
    // Null is skipped, so a caller can attach just one of an enter/exit pair; a callback attached
    // twice is still called once per notice, and one detach removes it.
    if (cb && std::find(list.begin(), list.end(), cb) == list.end()) list.push_back(cb);
}

// The XML form of a notice: <OvelSettingsCmd><Name>..</Name><Result>..
// </Result>...</OvelSettingsCmd>, texts escaped as character data, in the
// ANSI code page.
std::string EscapeXml(const std::string& s) {
    // A single pass over the input, so the ampersands of the inserted entities are not escaped
    // again.
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// The first field is the command's name and each later one a Result element; a list of one field
// gives a notice without results. The list must not be empty, as at(0) would throw.
std::string NoticeXml(const std::vector<std::wstring>& fields) {
    std::string xml = "<OvelSettingsCmd><Name>" + EscapeXml(ovel::Narrow(fields.at(0), CP_ACP)) + "</Name>";
    for (size_t i = 1; i < fields.size(); ++i)
        xml += "<Result>" + EscapeXml(ovel::Narrow(fields[i], CP_ACP)) + "</Result>";
    return xml + "</OvelSettingsCmd>";
}

void CallXml(const std::vector<OVELCMD_XML_CALLBACK>& list, const std::string& xml) {
    // Iterates over a copy, so a callback may attach or detach monitors without upsetting the
    // loop; one detached meanwhile is still called this time.
    std::vector<OVELCMD_XML_CALLBACK> copy = list;
    for (OVELCMD_XML_CALLBACK cb : copy) cb(xml.c_str());
}

LRESULT CALLBACK NoticeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COPYDATA) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The block is taken by its byte count, as it need not be terminated; trailing zeros are then
    // dropped, so senders may include the terminator or not.
    std::string data(static_cast<const char*>(cds->lpData), cds->cbData);
    while (!data.empty() && data.back() == '\0') data.pop_back();
    switch (cds->dwData) {
        case fakecmd::kCopyXmlEnter: CallXml(g_xml_enter, data); break;
        case fakecmd::kCopyXmlExit: CallXml(g_xml_exit, data); break;
        // Only the XML monitors hear of this: no command entry is touched and nothing is added to
        // the push log. A name and two further fields give one notice with two Result elements,
        // sent to the enter callbacks first.
        case fakecmd::kCopyEvent: {
            std::string xml = NoticeXml(Split(ovel::Widen(data), L'\t'));
            CallXml(g_xml_enter, xml);
            CallXml(g_xml_exit, xml);
            break;
        }
        case fakecmd::kCopyRestartServer: CallXml(g_xml_enter, NoticeXml({L"RestartServer"})); break;
        default: return 0;
    }
    // Tells the sender the notice was delivered; an unknown dwData gives 0.
    return 1;
}

// Writes a value in the same form the scripts use, for the push log.
std::wstring FormatValue(const Value& v) {
    return v.type == OVELCMD_TYPE_STRING ? L"s:" + v.text : L"v:" + std::to_wstring(v.number);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Kept for OVELCMD_Init, which registers the window class and creates the window under this
    // module's instance.
    if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
    return TRUE;
}

extern "C" {

int GetOvelSettingsModuleType(void) noexcept { return 0; }

void OVELCMD_Init(void) noexcept {
    // A repeated call keeps the existing window. After OVELCMD_Release a new one is made; the
    // class is then still registered, so the failed registration does not matter.
    if (g_window) return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &NoticeWindowProc;
    wc.hInstance = g_instance;
    wc.lpszClassName = fakecmd::kWindowClass;
    ::RegisterClassW(&wc);
    // The instance in the title tells apart the windows of tests that run side by side with
    // different simulated notebooks.
    std::wstring title = std::wstring(fakecmd::kWindowTitlePrefix) + simnb::Instance();
    g_window = ::CreateWindowExW(0, fakecmd::kWindowClass, title.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                 nullptr, g_instance, nullptr);
}

// Must run on the thread that called OVELCMD_Init, since a window can be destroyed only by the
// thread that created it. Commands and attached callbacks stay as they are.
void OVELCMD_Release(void) noexcept {
    if (g_window) ::DestroyWindow(g_window);
    g_window = nullptr;
}

// The category tree is an empty root, so a walk over the catalogue ends at once; commands are
// reached by name only.
OVELCMD_CATEGORY OVELCMD_GetRootCategory(void) noexcept { return 0; }
int OVELCMD_GetChildCategoryCount(OVELCMD_CATEGORY) noexcept { return 0; }
OVELCMD_CATEGORY OVELCMD_GetCategory(OVELCMD_CATEGORY, int) noexcept { return 0; }
void OVELCMD_GetCategoryID(OVELCMD_CATEGORY, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
void OVELCMD_GetCategoryTitle(OVELCMD_CATEGORY, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
int OVELCMD_GetCategoryCommandCount(OVELCMD_CATEGORY) noexcept { return 0; }
OVELCMD_HANDLE OVELCMD_GetCategoryCommand(OVELCMD_CATEGORY, int) noexcept { return 0; }

OVELCMD_HANDLE OVELCMD_GetCommand(const wchar_t* name) noexcept {
    if (!name || !simnb::GetString(fakecmd::kComponent, std::wstring(L"Cmd:") + name)) return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    // Each call adds an entry, even for a name already opened, so two handles of one command have
    // separate parameters and results. The first handle is 1.
    g_commands.push_back(Command{name, {}, {}});
    return static_cast<OVELCMD_HANDLE>(g_commands.size());
}

// Runs the whole push on the calling thread: enter monitors, delay, hold, results, log line, exit
// monitors and observers. An unknown handle returns 0 with no callback and no log line.
int OVELCMD_PushCommand(OVELCMD_HANDLE command, int) noexcept {
    std::wstring name, line;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        Command* c = Find(command);
        if (!c) return 0;
        name = c->name;
        // Built before the enter monitors run, so the log shows the parameters as they were when
        // the push began.
        line = std::to_wstring(::GetCurrentThreadId()) + L"\t" + name;
        int last = c->params.empty() ? -1 : c->params.rbegin()->first;
        // Indexing the map creates the missing parameters: with only 0 and 2 set, the line gets
        // three fields, the middle one "v:0", and parameter 1 exists from then on.
        for (int i = 0; i <= last; ++i) line += L"\t" + FormatValue(c->params[i]);
    }
    for (OVELCMD_CALLBACK cb : std::vector<OVELCMD_CALLBACK>(g_enter)) cb(command);
    if (DWORD delay = simnb::GetDword(fakecmd::kComponent, L"Delay:" + name, 0)) ::Sleep(delay);
    const std::wstring hold = simnb::GetString(fakecmd::kComponent, L"Hold:" + name, L"");
    if (!hold.empty()) {
        // The event is opened, not created: if it does not exist yet, the push goes on without
        // waiting. A wait that times out also just continues.
        if (HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, hold.c_str())) {
            ::WaitForSingleObject(release, 120000);
            ::CloseHandle(release);
        }
    }
    // Read after the delay and the hold, so a test can change the results while the push is held.
    std::vector<Value> results = ScriptedResults(simnb::GetString(fakecmd::kComponent, L"Cmd:" + name, L""));
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Looked up again, because the entry may have moved while the lock was free.
        if (Command* c = Find(command)) c->results = results;
    }
    simnb::AppendLine(fakecmd::kComponent, fakecmd::kPushes, line);
    // Last, so that these callbacks find the results stored and the push already logged.
    for (OVELCMD_CALLBACK cb : std::vector<OVELCMD_CALLBACK>(g_exit)) cb(command);
    return OVELCMD_PUSH_HANDLED;
}

void OVELCMD_DeleteCommand(OVELCMD_HANDLE) noexcept {}
// A push is complete when OVELCMD_PushCommand returns, so there is no running state to report.
int OVELCMD_IsCommandRunning(OVELCMD_HANDLE) noexcept { return 0; }
void OVELCMD_SetCommandRunningFlag(OVELCMD_HANDLE, int) noexcept {}

void OVELCMD_GetCommandName(OVELCMD_HANDLE command, wchar_t* buffer, int size) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    CopyOut(c ? c->name : L"", buffer, size);
}
void OVELCMD_GetCommandDesc(OVELCMD_HANDLE, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }

int OVELCMD_GetParamCount(OVELCMD_HANDLE command) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    // The highest index set plus one, not the number of parameters set: with only index 3 set,
    // this gives 4.
    return c && !c->params.empty() ? c->params.rbegin()->first + 1 : 0;
}
int OVELCMD_GetResultCount(OVELCMD_HANDLE command) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    return c ? static_cast<int>(c->results.size()) : 0;
}
int OVELCMD_GetEventCount(OVELCMD_HANDLE) noexcept { return 0; }
void OVELCMD_GetParamName(OVELCMD_HANDLE, int, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
void OVELCMD_GetResultName(OVELCMD_HANDLE, int, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
void OVELCMD_GetEventName(OVELCMD_HANDLE, int, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
void OVELCMD_GetParamDesc(OVELCMD_HANDLE, int, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
void OVELCMD_GetResultDesc(OVELCMD_HANDLE, int, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
void OVELCMD_GetEventDesc(OVELCMD_HANDLE, int, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }

int OVELCMD_GetParamType(OVELCMD_HANDLE command, int index) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    // Checked with count first, as indexing the map would create the parameter that is being asked
    // about.
    if (!c || !c->params.count(index)) return -1;
    return c->params[index].type;
}
int OVELCMD_GetResultType(OVELCMD_HANDLE command, int index) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    return c && index >= 0 && index < static_cast<int>(c->results.size()) ? c->results[index].type : -1;
}
int OVELCMD_GetEventType(OVELCMD_HANDLE, int) noexcept { return -1; }

int OVELCMD_GetParamValue(OVELCMD_HANDLE command, int index) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    if (!c || !c->params.count(index)) return 0;
    // A text parameter reads as 0, since OVELCMD_SetParamString stores 0 beside the text.
    return c->params[index].number;
}
int OVELCMD_GetResultValue(OVELCMD_HANDLE command, int index) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    if (!c || index < 0 || index >= static_cast<int>(c->results.size())) return 0;
    const Value& v = c->results[index];
    return v.type == OVELCMD_TYPE_VALUE ? v.number : 0;
}
int OVELCMD_GetEventValue(OVELCMD_HANDLE, int) noexcept { return 0; }
// Arrays are not simulated: reading an element gives 0 or an empty text, and the array setters
// drop their values.
int OVELCMD_GetParamValueArray(OVELCMD_HANDLE, int, int) noexcept { return 0; }
int OVELCMD_GetResultValueArray(OVELCMD_HANDLE, int, int) noexcept { return 0; }
int OVELCMD_GetEventValueArray(OVELCMD_HANDLE, int, int) noexcept { return 0; }

void OVELCMD_GetParamString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    CopyOut(c && c->params.count(index) ? c->params[index].text : L"", buffer, size);
}
int OVELCMD_GetResultString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    Command* c = Find(command);
    std::wstring text;
    if (c && index >= 0 && index < static_cast<int>(c->results.size()) &&
        c->results[index].type == OVELCMD_TYPE_STRING)
        text = c->results[index].text;
    CopyOut(text, buffer, size);
    // The full length without the terminator, even when the copy was cut: "hello" into a buffer of
    // 3 leaves "he" and returns 5. A result that is missing or not a text gives 0.
    return static_cast<int>(text.size());
}
void OVELCMD_GetEventString(OVELCMD_HANDLE, int, wchar_t* buffer, int size) noexcept { CopyOut(L"", buffer, size); }
void OVELCMD_GetParamStringArray(OVELCMD_HANDLE, int, int, wchar_t* buffer, int size) noexcept {
    CopyOut(L"", buffer, size);
}
void OVELCMD_GetResultStringArray(OVELCMD_HANDLE, int, int, wchar_t* buffer, int size) noexcept {
    CopyOut(L"", buffer, size);
}
void OVELCMD_GetEventStringArray(OVELCMD_HANDLE, int, int, wchar_t* buffer, int size) noexcept {
    CopyOut(L"", buffer, size);
}

void OVELCMD_SetParamValue(OVELCMD_HANDLE command, int index, int value) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    // Replaces type and value together, so a parameter can change from text to number. Any index
    // from 0 up is accepted; there is no declared parameter list to check against.
    if (Command* c = Find(command); c && index >= 0) c->params[index] = Value{OVELCMD_TYPE_VALUE, value, {}};
}
void OVELCMD_SetParamValueArray(OVELCMD_HANDLE, int, int, int) noexcept {}
void OVELCMD_SetParamString(OVELCMD_HANDLE command, int index, const wchar_t* text) noexcept {
    std::lock_guard<std::mutex> guard(g_lock);
    // A null text is stored as an empty one and still counts as a text, so the push log shows
    // "s:".
    if (Command* c = Find(command); c && index >= 0)
        c->params[index] = Value{OVELCMD_TYPE_STRING, 0, text ? text : L""};
}
void OVELCMD_SetParamStringArray(OVELCMD_HANDLE, int, int, const wchar_t*) noexcept {}

void OVELCMD_AttachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept {
    AddOnce(g_enter, enter);
    AddOnce(g_exit, exit);
}
void OVELCMD_DetachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept {
    Remove(g_enter, enter);
    Remove(g_exit, exit);
}
void OVELCMD_AttachCmdObserver(OVELCMD_CALLBACK callback) noexcept {
    // Logged on each call, before AddOnce drops duplicates, so the log counts the calls and shows
    // their threads rather than the observers attached.
    simnb::AppendLine(fakecmd::kComponent, fakecmd::kObserverAttaches, std::to_wstring(::GetCurrentThreadId()));
    // Observers share the exit monitors' list: a callback attached both ways is called once per
    // push, and either detach removes it.
    AddOnce(g_exit, callback);
}
void OVELCMD_DetachCmdObserver(OVELCMD_CALLBACK callback) noexcept { Remove(g_exit, callback); }

void OVELCMD_AttachXMLCmdMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) noexcept {
    AddOnce(g_xml_enter, enter);
    AddOnce(g_xml_exit, exit);
}
void OVELCMD_DetachXMLCmdMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) noexcept {
    // Remove takes the plain callback type, so the XML lists need their own. A null or unknown
    // callback is not found and changes nothing.
    auto drop = [](std::vector<OVELCMD_XML_CALLBACK>& list, OVELCMD_XML_CALLBACK cb) {
        auto it = std::find(list.begin(), list.end(), cb);
        if (it != list.end()) list.erase(it);
    };
    drop(g_xml_enter, enter);
    drop(g_xml_exit, exit);
}

// The XML notification and shield switches are accepted and ignored; their queries answer 0
// whatever was set.
void OVELCMD_EnableXmlNotify(OVELCMD_HANDLE, int) noexcept {}
int OVELCMD_IsXmlNotifyEnabled(OVELCMD_HANDLE) noexcept { return 0; }
int OVELCMD_IsTrashCommand(OVELCMD_HANDLE) noexcept { return 0; }

int OVELCMD_IsShield(OVELCMD_HANDLE) noexcept { return 0; }
void OVELCMD_EnableShield(const wchar_t*, int) noexcept {}
int OVELCMD_IsShieldEnabled(const wchar_t*) noexcept { return 0; }
void OVELCMD_SetShield(OVELCMD_HANDLE, int) noexcept {}
int OVELCMD_IsShieldIconVisiable(const wchar_t*) noexcept { return 0; }

}  // extern "C"
