/*
 * Picks the languages that get a smaller font by the whole LANGID, sublanguage included: 0x0407
 * matches, 0x0807 does not.
 */
#include <widgets/kit.h>

namespace widgets {

bool IsCompactFontLanguage(LANGID language) noexcept {
    switch (language) {
    case 0x0408:  // Greek
    case 0x0419:  // Russian
    case 0x0402:  // Bulgarian
    case 0x0407:  // German
    case 0x0422:  // Ukrainian
        return true;
    default:
        return false;
    }
}

bool UserLanguageIsCompact() noexcept { return IsCompactFontLanguage(::GetUserDefaultUILanguage()); }

}  // namespace widgets
