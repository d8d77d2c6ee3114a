// Module-wide values of the window module that every kit control reads:
// the module entry sets them once it knows the UI language.
#pragma once

#include <functional>
#include <string>

namespace kit8 {

// Face of every text the module draws ("Segoe UI" until set).
const std::wstring& UiFontFace();
void SetUiFontFace(std::wstring face);

// 1 when the UI reads right to left (mirrored layout), else 0.
int RightToLeftLayout();
void SetRightToLeftLayout(int rightToLeft);

// The module's language text of a key (its language-file lookup), set by
// the module entry; empty texts until then.
using LanguageTextSource = std::function<std::wstring(const std::wstring& key)>;
void SetLanguageTextSource(LanguageTextSource source);
std::wstring LanguageText(const std::wstring& key);

}  // namespace kit8
