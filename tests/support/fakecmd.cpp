/*
 * Scripts a fake command window for a test and sends it notices. Results, delays and holds are
 * stored as values in the simnb state under one component, and pushes and observer attaches are
 * read back from there as lines. Notices skip that state and go to the fake's window as copy-data
 * messages. Tabs separate the fields in scripts, events and pushes, with no escaping, so a text
 * must not contain one.
 */
#include "testsupport/fakecmd.h"

#include "testsupport/process.h"
#include "testsupport/window.h"

#include <fakecmd/protocol.h>
#include <ovel/text.h>
#include <simnb/state.h>

namespace testsupport {

namespace {

// Empty fields are kept, and an empty text gives one empty part, so the result always has at least
// one element.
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

bool SendNotice(unsigned long kind, const std::string& data) {
    HWND fake = FakeCmdWindow();
    if (!fake) return false;
    LRESULT answered = 0;
    // The extra byte sends the terminating null too. Delivery alone is not success: the window
    // must also answer 1.
    return SendCopyData(fake, nullptr, kind, data.c_str(), static_cast<DWORD>(data.size() + 1), &answered) &&
           answered == 1;
}

}  // namespace

// A text "ok" followed by the value 5 is stored as "s:ok", a tab, "v:5". The prefix keeps even an
// empty text from leaving the script empty, so the separator test holds.
void FakeCmdDefine(const std::wstring& command, const std::vector<FakeResult>& results) {
    std::wstring script;
    for (const FakeResult& r : results) {
        if (!script.empty()) script += L'\t';
        script += r.is_text ? L"s:" + r.text : L"v:" + std::to_wstring(r.value);
    }
    simnb::SetString(fakecmd::kComponent, L"Cmd:" + command, script);
}

void FakeCmdRemove(const std::wstring& command) { simnb::DeleteValue(fakecmd::kComponent, L"Cmd:" + command); }

void FakeCmdSetDelay(const std::wstring& command, DWORD ms) {
    simnb::SetDword(fakecmd::kComponent, L"Delay:" + command, ms);
}

FakeCmdHold::FakeCmdHold(const std::wstring& command) : command_(command) {
    static LONG counter = 0;
    const std::wstring name = L"ovel-fakecmd-hold-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::InterlockedIncrement(&counter));
    // Manual reset: once released, the event stays set and lets later waiters through as well.
    release_ = ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    simnb::SetString(fakecmd::kComponent, L"Hold:" + command_, name);
}

// Signals before closing, so that nobody already waiting on the event is left stuck. An earlier
// Release does no harm, since setting a set event changes nothing.
FakeCmdHold::~FakeCmdHold() {
    Release();
    simnb::DeleteValue(fakecmd::kComponent, L"Hold:" + command_);
    if (release_) ::CloseHandle(release_);
}

void FakeCmdHold::Release() {
    if (release_) ::SetEvent(release_);
}

std::vector<FakePush> FakeCmdPushes() {
    std::vector<FakePush> pushes;
    for (const std::wstring& line : simnb::GetLines(fakecmd::kComponent, fakecmd::kPushes)) {
        std::vector<std::wstring> fields = Split(line, L'\t');
        // Needs the number and the text after it; this also keeps begin() + 2 within the fields.
        // "12", "a", "b", "c" becomes 12, "a" and the params "b" and "c".
        if (fields.size() < 2) continue;
        FakePush push{static_cast<DWORD>(std::wcstoul(fields[0].c_str(), nullptr, 10)), fields[1], {}};
        push.params.assign(fields.begin() + 2, fields.end());
        pushes.push_back(std::move(push));
    }
    return pushes;
}

size_t FakeCmdObserverAttaches() {
    return simnb::GetLines(fakecmd::kComponent, fakecmd::kObserverAttaches).size();
}

HWND FakeCmdWindow(DWORD timeout_ms) {
    // The instance in the title keeps a test from finding the fake of another instance.
    return WaitForWindow(std::wstring(fakecmd::kWindowTitlePrefix) + simnb::Instance(), fakecmd::kWindowClass,
                         timeout_ms);
}

bool FakeCmdSendXml(bool enter, const std::string& xml) {
    return SendNotice(enter ? fakecmd::kCopyXmlEnter : fakecmd::kCopyXmlExit, xml);
}

bool FakeCmdSendEvent(const std::wstring& command, const std::vector<std::wstring>& results) {
    std::wstring data = command;
    for (const std::wstring& r : results) data += L"\t" + r;
    return SendNotice(fakecmd::kCopyEvent, ovel::Narrow(data));
}

bool FakeCmdSendRestartServer() { return SendNotice(fakecmd::kCopyRestartServer, std::string()); }

std::wstring WindowTestDir() { return SuiteDir() + L"..\\windowtest\\"; }

}  // namespace testsupport
