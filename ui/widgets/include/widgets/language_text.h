// The language texts some kit controls draw. The kit is linked into window
// modules and tool programs that each read their texts their own way, so
// the linking program hands the kit its reader.
#pragma once

#include <ovelmfc/cstring.h>

namespace widgets {

using LanguageTextSource = CString (*)(const CString& key);

// Null restores the fallback, which reads every key as itself.
void SetLanguageTextSource(LanguageTextSource source) noexcept;
CString LanguageText(const CString& key);

}  // namespace widgets
