// The language ids the test sets, in place of the system's.
#include "osd_fixture.h"

#include <osdcontrol/environment.h>

namespace {

LANGID g_ui = 0x0409;
LANGID g_system = 0x0409;

}  // namespace

namespace osdtest {

void SetLanguages(LANGID ui, LANGID system) {
    g_ui = ui;
    g_system = system;
}

}  // namespace osdtest

namespace osd {

LANGID UserDefaultUiLanguage() { return g_ui; }
LANGID SystemDefaultLanguage() { return g_system; }

}  // namespace osd
