/*
 * Carries the startup list out to callers as text, takes their check marks back and applies them.
 * The list commands share one process-wide list and one paged text: the page count rebuilds both,
 * and the page command only cuts pieces from that text, so the count has to run first. Check marks
 * are matched by position, so the list must not be rebuilt between listing, marking and applying.
 * BootOptimize is driven by the boot marker: its run decides and starts a timer, and the timer
 * does the work and writes "2", after which later runs do nothing.
 */
#include <ovelcmd/system/speed_boot_commands.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/system/express_cache.h>
#include <ovelcmd/system/startup_items.h>

#include <hwfeat/HwFeat.h>

#include <ovel/text.h>

#include <cstdio>
#include <cwchar>

using namespace ovelcmd;

namespace ovelcmd {

namespace {

constexpr wchar_t kListTextDesc[] =
    L"List split |  ItemName/Type/ItemValue/LocalType/DelayTime/bChecked/ProcessName/bExemptItem/workingFolder";

// A "|" anywhere, or a "?" at the end, would end the field early.
std::wstring ListField(std::wstring text) {
    // The characters are replaced, not escaped: "a|b?" becomes "a b ", and the original cannot be
    // recovered from the text.
    for (wchar_t& c : text)
        if (c == L'|') c = L' ';
    if (!text.empty() && text.back() == L'?') text.back() = L' ';
    return text;
}

}  // namespace

// Nine fields are split by "|" and each record closes with "?|", as in
// "App|1|C:\A.EXE|0|0|1|A.EXE|0|?|" for an entry without a working folder. An empty list gives an
// empty text.
std::wstring FormatStartupListText(const StartupItemList& list) {
    std::wstring text;
    for (const StartupItem& item : list.Items()) {
        text += ListField(item.ItemName) + L"|" + std::to_wstring(item.Type) + L"|" + ListField(item.ItemValue) +
                L"|" + std::to_wstring(item.LocalType) + L"|" + std::to_wstring(item.DelayTime) + L"|" +
                std::to_wstring(item.bChecked) + L"|" + ListField(item.ProcessName) + L"|" +
                std::to_wstring(item.bExemptItem) + L"|" + ListField(item.workingFolder) + L"?|";
    }
    return text;
}

// Rounds up: 1000 characters with a buffer of 300 make 3 full pages and 1 partial one, so 4. An
// empty text has 0 pages, and a buffer of 0 or less gives 0 instead of a division by zero.
int StartupPageCount(const std::wstring& text, int buffer) {
    if (buffer <= 0) return 0;
    const std::size_t size = static_cast<std::size_t>(buffer);
    return static_cast<int>(text.size() / size + (text.size() % size > 0 ? 1 : 0));
}

std::wstring StartupPage(const std::wstring& text, int page, int buffer) {
    if (buffer <= 0) return {};
    // Pages count from 0 and a negative page is read as page 0. The product is formed in 64 bits,
    // so a large page number cannot overflow an int. With a buffer of 300, page 3 starts at 900;
    // substr shortens the last page to what is left.
    const unsigned long long start = page > 0 ? static_cast<unsigned long long>(page) * buffer : 0;
    if (start >= text.size()) return {};
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(buffer));
}

// Takes one number per entry in list order: "1|0|1|" checks the first and third entries and clears
// the second. A number without a closing bar is ignored, and entries beyond the text keep their
// mark.
void ApplyCheckStatusText(StartupItemList& list, const std::wstring& text) {
    std::wstring rest = text;
    for (StartupItem& item : list.Items()) {
        if (rest.empty()) break;
        const std::size_t bar = rest.find(L'|');
        if (bar == std::wstring::npos) break;
        // wcstol stops at the bar. A number other than 0 becomes 1, and text that is not a number
        // becomes 0.
        item.bChecked = std::wcstol(rest.substr(0, bar + 1).c_str(), nullptr, 10) != 0 ? 1 : 0;
        rest.erase(0, bar + 1);
    }
}

bool ConfigureSpeedBootOn(StartupItemList& list) {
    // One entry that fails stops the restart, but entries already moved stay moved; nothing is
    // rolled back here.
    if (ApplyItemCheckStates(list) != 1) {
        ::OutputDebugStringW(L"ConfigureSpeedBoot: an entry was not moved, no restart\n");
        return false;
    }
    if (!CleanPrefetch()) {
        ::OutputDebugStringW(L"ConfigureSpeedBoot: the prefetch clean-up did not run, no restart\n");
        return false;
    }
    // Written before the restart is requested, so that BootOptimize finds "1" after the next start
    // and runs its follow-up.
    WriteBootMarker(L"1");
    return RequestRestart();
}

}  // namespace ovelcmd

// ---- Delayed device execution ---------------------------------------------------

CmdSpeedBoot::GetDelayExecutionStatus::GetDelayExecutionStatus() {
    SetDesc(L"Get delayed device execution enable status.");
    AddResult("GETDELAYEXECUTIONSTATUS", OVELCMD_TYPE_VALUE, L"Status 0.Disable 1.Enable 2.Not Support");
}
void CmdSpeedBoot::GetDelayExecutionStatus::Run() {
    // Preset to "not supported", which is the answer if the call leaves the status untouched.
    int status = 2;
    GetDelayedDeviceExecutionEnableStatus(&status);
    SetResult(0, status);
}

CmdSpeedBoot::SetDelayExecutionStatus::SetDelayExecutionStatus() {
    SetDesc(L"Get delayed device execution enable status.");
    AddParam("DELAYEXECUTIONSTATUS", OVELCMD_TYPE_VALUE, L"Status 0.Disable 1.Enable 2.Not Support");
}
void CmdSpeedBoot::SetDelayExecutionStatus::Run() {
    int status = 0;
    GetParam(0, status);
    SetDelayedDeviceExecutionEnable(status);
}

// ---- The list -------------------------------------------------------------------

CmdSpeedBoot::GetItemList::GetItemList() {
    SetDesc(L"Get the list of items which have affect to booting time.");
    AddResult("GETITEMLIST", OVELCMD_TYPE_STRING, kListTextDesc);
}
void CmdSpeedBoot::GetItemList::Run() {
    // Rebuilds the shared list, so check marks set earlier are lost. The store is included, so
    // disabled entries appear as checked.
    BuildStartupList(EngineStartupList(), true);
    SetResult(0, ovel::NarrowAnsi(FormatStartupListText(EngineStartupList())));
}

CmdSpeedBoot::GetItemPageCount::GetItemPageCount() {
    SetDesc(L"Get the list of items page count which have affect to booting time.");
    AddParam("Buffer", OVELCMD_TYPE_VALUE, L"Buffer size");
    AddResult("PageCount", OVELCMD_TYPE_VALUE, L"Page Count");
}
void CmdSpeedBoot::GetItemPageCount::Run() {
    int buffer = 0;
    GetParam(0, buffer);
    BuildStartupList(EngineStartupList(), true);
    // Kept so that the pages fetched afterwards come from one snapshot and fit the count returned
    // here.
    PagedListText() = FormatStartupListText(EngineStartupList());
    SetResult(0, StartupPageCount(PagedListText(), buffer));
}

CmdSpeedBoot::GetItemPage::GetItemPage() {
    SetDesc(L"Get the list of items page which have affect to booting time.");
    AddParam("page", OVELCMD_TYPE_VALUE, L"page");
    AddParam("Buffer", OVELCMD_TYPE_VALUE, L"Buffer size");
    AddResult("GETITEMLIST", OVELCMD_TYPE_STRING, kListTextDesc);
}
void CmdSpeedBoot::GetItemPage::Run() {
    int page = 0;
    int buffer = 0;
    GetParam(0, page);
    GetParam(1, buffer);
    // Uses the kept text without rebuilding it; before a page count has run, the text is empty and
    // so is the page.
    SetResult(0, ovel::NarrowAnsi(StartupPage(PagedListText(), page, buffer)));
}

CmdSpeedBoot::SetItemCheckStatus::SetItemCheckStatus() {
    SetDesc(L"Set the check status of the item list.");
    AddParam("ITEMLISTCHECKSTATUS", OVELCMD_TYPE_STRING, L"List split |");
}
void CmdSpeedBoot::SetItemCheckStatus::Run() {
    std::string text;
    GetParam(0, text);
    ApplyCheckStatusText(EngineStartupList(), ovel::WidenAnsi(text));
}

// ---- Applying and optimising ----------------------------------------------------

CmdSpeedBoot::ConfigureSpeedBoot::ConfigureSpeedBoot() { SetDesc(L"Configure booting items for speed boot."); }
void CmdSpeedBoot::ConfigureSpeedBoot::Run() { ConfigureSpeedBootOn(EngineStartupList()); }

CmdSpeedBoot::BootOptimize::BootOptimize() { SetDesc(L"Optimize the booting time."); }
void CmdSpeedBoot::BootOptimize::Run() {
    ::OutputDebugStringW(L"BootOptimize pushcommand.");
    // In audit mode neither the marker nor the timer is touched.
    if (CachedAuditMode()) return;
    const std::wstring marker = ReadBootMarker();
    // The first run only leaves "3"; the work starts on a later run that finds it. A marker of "2"
    // matches no branch, so nothing happens.
    if (marker.empty()) {
        WriteBootMarker(L"3");
    } else if (marker == L"1") {
        SetRunFlag(true);
        StartTimer(kFollowUpDelayMs);
    } else if (marker == L"3") {
        SetRunFlag(true);
        StartTimer(kFirstOptimisationDelayMs);
    }
}
void CmdSpeedBoot::BootOptimize::OnTimer() {
    ::OutputDebugStringW(L"BootOptimize ontimer.");
    // Stopped before the work, so one start of the timer leads to one pass.
    StopTimer();
    // Read again because another command may have changed the marker while the timer was running;
    // SimpleBootOptimize, for one, writes "2", and the work is then skipped.
    const std::wstring marker = ReadBootMarker();
    if (marker == L"1" || marker == L"3") {
        RunExpressCacheTool();
        SetBootProcessorCount();
        // After "1" the entries were already applied by ConfigureSpeedBootOn according to their
        // check marks, and delaying them all would override that choice.
        if (marker == L"3") DelayAllStartupItems(EngineStartupList());
        WriteBootMarker(L"2");
    }
    SetRunFlag(false);
}

CmdSpeedBoot::SimpleBootOptimize::SimpleBootOptimize() {
    SetDesc(L"Optimize the booting time by delaying the booting items.");
}
void CmdSpeedBoot::SimpleBootOptimize::Run() {
    // Delays at once, without the timer; the "2" written next keeps BootOptimize from doing the
    // work later.
    DelayAllStartupItems(EngineStartupList());
    WriteBootMarker(L"2");
}

CmdSpeedBoot::UninstallSpeedBoot::UninstallSpeedBoot() { SetDesc(L"Recover the booting items when uninstall."); }
void CmdSpeedBoot::UninstallSpeedBoot::Run() { RestoreAllStartupItems(EngineStartupList()); }
