// Language texts of the test window module: "\res\ini\UI_QVD_" + the
// language id + ".ini" below the host program's folder, English (0409) as
// the fallback. The language id is the user's UI language, or
// OVEL_TEST_LANGID when set (the tests' way to pick a language).
#pragma once

#include <ovelmfc/cstring.h>

CString UiLanguageId();
bool IsRightToLeftLanguage();
CString LoadText(const wchar_t* key);

class CWnd;
// Mirrors a dialog for a right-to-left language: the dialog and its
// controls get a right-to-left layout, each control at its mirrored place.
void MirrorLayout(CWnd& dialog);
