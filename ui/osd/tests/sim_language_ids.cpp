// The language ids answered by the simulated notebook (component
// "OsdLanguage", values "UiLanguage" and "SystemLanguage"), in place of the
// controllers' own unit; without a value the system's id.
#include <osdcontrol/environment.h>

#include <simnb/state.h>

namespace osd {

LANGID UserDefaultUiLanguage() {
    return static_cast<LANGID>(simnb::GetDword(L"OsdLanguage", L"UiLanguage", ::GetUserDefaultUILanguage()));
}

LANGID SystemDefaultLanguage() {
    return static_cast<LANGID>(simnb::GetDword(L"OsdLanguage", L"SystemLanguage", ::GetSystemDefaultLangID()));
}

}  // namespace osd
