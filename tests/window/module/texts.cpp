/*
 * Picks the language, reads texts by key from that language's ini file, and turns a dialog round
 * for right-to-left languages. The language id is worked out anew on each call, so
 * IsRightToLeftLanguage and LoadText agree only while the environment variable stays the same.
 */
#include "texts.h"

#include <ovelmfc/langtext.h>
#include <ovelmfc/wnd.h>

#include <vector>

#include <windows.h>

CString UiLanguageId() {
    wchar_t forced[16] = {};
    CString id = ::GetEnvironmentVariableW(L"OVEL_TEST_LANGID", forced, 16) ? CString(forced)
                                                                             : ovelmfc::FormatLanguageId(::GetUserDefaultUILanguage());
    // An id on the left uses the texts of the one on the right: 0404 reads UI_QVD_0C04.ini.
    static const wchar_t* const kAliases[][2] = {{L"0404", L"0C04"}, {L"0814", L"0414"}, {L"081D", L"041D"}, {L"0809", L"0409"}};
    for (const auto& alias : kAliases)
        if (id == alias[0]) return CString(alias[1]);
    return id;
}

bool IsRightToLeftLanguage() {
    CString id = UiLanguageId();
    return id == L"0401" || id == L"040D";
}

CString LoadText(const wchar_t* key) {
    CString folder = ovelmfc::HostProgramFolder() + L"\\res\\ini\\UI_QVD_";
    CString id = UiLanguageId();
    CString text = ovelmfc::ReadLanguageText(folder + id + L".ini", id, key);
    // The fallback works key by key, so a file that lacks one text shows just that one in English.
    if (text.IsEmpty()) text = ovelmfc::ReadLanguageText(folder + L"0409.ini", L"0409", key);
    return text;
}

void MirrorLayout(CWnd& dialog) {
    struct Place {
        HWND child;
        CRect rect;
    };
    // Places are taken before the style changes, while x still counts from the left. Moving a
    // control back to the same left of 14 then puts it 14 from the right edge.
    std::vector<Place> places;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CRect rect;
        ::GetWindowRect(child, &rect);
        dialog.ScreenToClient(&rect);
        places.push_back({child, rect});
    }
    dialog.ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT);
    // Positions now count from the right edge.
    for (const Place& p : places) {
        // Owner-drawn controls place their pictures and texts themselves.
        wchar_t cls[16] = {};
        ::GetClassNameW(p.child, cls, 16);
        bool owner_drawn = ::_wcsicmp(cls, L"Button") == 0 &&
                           (::GetWindowLongPtrW(p.child, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
        if (!owner_drawn) CWnd::FromHandle(p.child)->ModifyStyleEx(0, WS_EX_LAYOUTRTL);
        ::MoveWindow(p.child, p.rect.left, p.rect.top, p.rect.Width(), p.rect.Height(), FALSE);
    }
    dialog.Invalidate();
}
