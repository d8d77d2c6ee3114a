/*
 * Holds the process-wide startup list with its text for paging, and the list's rules for
 * duplicates and order. Both sit in one heap object that a file-scope object creates at module
 * load and frees at unload. The accessors create it if it is missing; references they returned
 * earlier must not be used after a release.
 */
#include <ovelcmd/system/startup_items.h>

#include <cwchar>
#include <cwctype>
#include <memory>

namespace ovelcmd {

namespace {

bool SameEntry(const StartupItem& a, const StartupItem& b) {
    // Names match without regard to case but values must match exactly, so one name with two
    // different values makes two entries.
    return ::_wcsicmp(a.ItemName.c_str(), b.ItemName.c_str()) == 0 && a.ItemValue == b.ItemValue;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

struct SpeedBootState {
    StartupItemList list;
    std::wstring pagedText;
};

std::unique_ptr<SpeedBootState>& State() noexcept {
    // A function-local static is built on first use, so it is ready even if another unit's static
    // initialiser asks for the list first.
    static std::unique_ptr<SpeedBootState> state;
    return state;
}

SpeedBootState& LiveState() noexcept {
    // Commands may run before the load-time start in a test program.
    if (!State()) InitSpeedBoot();
    return *State();
}

}  // namespace

void StartupItemList::Add(const StartupItem& item) {
    // The first entry wins: a later duplicate is dropped even if its LocalType or check mark
    // differs, which makes the order of the readers matter.
    for (const StartupItem& present : items_)
        if (SameEntry(present, item)) return;
    items_.push_back(item);
}

void StartupItemList::Remove(const StartupItem& item) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (SameEntry(*it, item)) {
            items_.erase(it);
            return;
        }
    }
}

void StartupItemList::SortByName() {
    if (items_.size() < 2) return;
    bool sorted = false;
    while (!sorted) {
        sorted = true;
        for (std::size_t i = 0; i + 1 < items_.size(); ++i) {
            // Only a strictly greater name is swapped, so entries with equal names keep their
            // order and the loop comes to an end.
            if (Upper(items_[i].ItemName) > Upper(items_[i + 1].ItemName)) {
                std::swap(items_[i], items_[i + 1]);
                sorted = false;
            }
        }
    }
}

StartupItemList& EngineStartupList() noexcept { return LiveState().list; }
std::wstring& PagedListText() noexcept { return LiveState().pagedText; }

void InitSpeedBoot() noexcept {
    try {
        if (!State()) State() = std::make_unique<SpeedBootState>();
    } catch (...) {
        ::OutputDebugStringW(L"SpeedBoot state could not be created\n");
        return;
    }
    ::OutputDebugStringW(L"[SettingsHub] SpeedBoot 초기화 완료\n");
}

void ReleaseSpeedBoot() noexcept { State().reset(); }

}  // namespace ovelcmd

namespace {

// The list exists from the module's load to its unload.
struct SpeedBootLifetime {
    SpeedBootLifetime() { ovelcmd::InitSpeedBoot(); }
    ~SpeedBootLifetime() { ovelcmd::ReleaseSpeedBoot(); }
} g_speed_boot_lifetime;

}  // namespace
