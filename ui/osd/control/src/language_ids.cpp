// The system's answers; a test program links its own in place of this unit.
#include <osdcontrol/environment.h>

namespace osd {

LANGID UserDefaultUiLanguage() { return ::GetUserDefaultUILanguage(); }
LANGID SystemDefaultLanguage() { return ::GetSystemDefaultLangID(); }

}  // namespace osd
