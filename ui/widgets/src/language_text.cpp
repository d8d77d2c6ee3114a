/*
 * Looks up display text through one shared callback; while none is set, the key itself is the
 * text.
 */
#include <widgets/language_text.h>

namespace widgets {
namespace {

LanguageTextSource g_source = nullptr;

}  // namespace

void SetLanguageTextSource(LanguageTextSource source) noexcept { g_source = source; }

CString LanguageText(const CString& key) { return g_source ? g_source(key) : key; }

}  // namespace widgets
