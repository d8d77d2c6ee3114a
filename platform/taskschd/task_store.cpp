/*
 * Turns scheduled tasks into bar-separated text lines and back, and keeps their list in the
 * simulated notebook's store. LoadTasks and SaveTasks move the whole list, so a caller changes one
 * task by loading all, editing and saving all. FormatTask and ParseTask must keep the same order
 * of fields, and equality goes through the formatted line too.
 */
#include "task_store.h"

#include <simnb/state.h>

#include <cwchar>

namespace tasksim {

namespace {

std::vector<std::wstring> Split(const std::wstring& line) {
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find(L'|', start);
        fields.push_back(line.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos) break;
        start = bar + 1;
    }
    // Pads a short line with empty fields, so that ParseTask may index f[0] to f[10] whatever the
    // line holds; "a|3" gives "a", "3" and nine empty ones.
    fields.resize(11);
    return fields;
}

int Number(const std::wstring& text, int fallback) { return text.empty() ? fallback : std::wcstol(text.c_str(), nullptr, 10); }

}  // namespace

bool SimTask::operator==(const SimTask& o) const { return FormatTask(*this) == FormatTask(o); }

std::wstring FormatTask(const SimTask& t) {
    return t.name + L"|" + std::to_wstring(t.state) + L"|" + (t.enabled ? L"1" : L"0") + L"|" +
           std::to_wstring(t.trigger) + L"|" + t.delay + L"|" + std::to_wstring(t.action) + L"|" + t.path + L"|" +
           t.arguments + L"|" + t.folder + L"|" + t.user + L"|" + std::to_wstring(t.logon);
}

// Empty fields take the fallbacks here, not SimTask's own defaults: the line "Sync" gives no
// trigger and no action (-1), not 9 and 0.
SimTask ParseTask(const std::wstring& line) {
    const std::vector<std::wstring> f = Split(line);
    SimTask t;
    t.name = f[0];
    t.state = Number(f[1], 3);
    t.enabled = Number(f[2], 1) != 0;
    t.trigger = Number(f[3], -1);
    t.delay = f[4];
    t.action = Number(f[5], -1);
    t.path = f[6];
    t.arguments = f[7];
    t.folder = f[8];
    t.user = f[9];
    t.logon = Number(f[10], 3);
    return t;
}

std::vector<SimTask> LoadTasks() {
    std::vector<SimTask> tasks;
    for (const std::wstring& line : simnb::GetLines(kComponent, L"Tasks")) tasks.push_back(ParseTask(line));
    return tasks;
}

bool SaveTasks(const std::vector<SimTask>& tasks) {
    std::vector<std::wstring> lines;
    for (const SimTask& t : tasks) lines.push_back(FormatTask(t));
    return simnb::SetLines(kComponent, L"Tasks", lines);
}

HRESULT InjectedFailure(const wchar_t* member) {
    return static_cast<HRESULT>(simnb::GetDword(kComponent, std::wstring(L"Fail.") + member, 0));
}

}  // namespace tasksim
