// The menu-support cache: filled by OVELCMD_Init's probes and by the
// families whose commands probe first.
#include <ovelcmd/engine/model_startup.h>

namespace ovelcmd {

namespace {
MenuSupport g_menu_support[static_cast<int>(MenuEntry::Count)];
}  // namespace

MenuSupport& MenuSupportEntry(MenuEntry entry) noexcept {
    const int i = static_cast<int>(entry);
    return g_menu_support[i >= 0 && i < static_cast<int>(MenuEntry::Count) ? i : 0];
}

void SetMenuSupport(MenuEntry entry, int supported) noexcept {
    MenuSupport& slot = MenuSupportEntry(entry);
    slot.supported = supported != 0 ? 1 : 0;
    slot.filled = true;
}

}  // namespace ovelcmd
