#include "Controller_WPDlg.h"

#include "View_MenuBar.h"
#include "View_WPDlg.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <widgets/combo_box.h>
#include <widgets/edit_box.h>
#include <widgets/text_buttons.h>

#include <cwchar>

namespace {

int ToNumber(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

std::wstring UserName() { return GetCurrentUserName().GetString(); }

}  // namespace

std::vector<ScreenSaverEntry> ParseScreenSaverList(const std::wstring& text, const std::wstring& noneName) {
    std::vector<ScreenSaverEntry> entries(1);
    entries[0].FileName = noneName;
    bool inUse = false;
    size_t start = 0;
    for (size_t end; (end = text.find(L'|', start)) != std::wstring::npos; start = end + 1) {
        const std::wstring record = text.substr(start, end - start) + L'/';
        ScreenSaverEntry entry;
        size_t at = 0;
        for (int field = 0;; ++field) {
            const size_t stop = record.find(L'/', at);
            if (stop == std::wstring::npos) break;
            const std::wstring value = record.substr(at, stop - at);
            switch (field) {
                case 0: entry.FilePath = value; break;
                case 1: entry.CurrentlyUse = ToNumber(value); break;
                case 2: entry.FileName = value; break;
                case 3: entry.PID = ToNumber(value); break;
                default: break;
            }
            at = stop + 1;
        }
        if (entry.CurrentlyUse == 1) inUse = true;
        entries.push_back(std::move(entry));
    }
    entries[0].CurrentlyUse = inUse ? 0 : 1;
    return entries;
}

std::wstring FileTitleFromPath(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

Controller_WPDlg::Controller_WPDlg(View_WPDlg* view) : Controller(view), m_pPage(view) {
    Set("WP_INITIALIZE", 0);
    Set("SCREENSAVER_RUNNING_PID", 0);
}

int Controller_WPDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_WPDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

LRESULT Controller_WPDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case WM_INITDIALOG:
            Initialise();
            Set("WP_INITIALIZE", 1);
            break;
        case PageViewFrame::kShown:
            if (wParam == 1) Shown();
            break;
        case PageViewFrame::kButtonClick:
            switch (wParam) {
                case View_WPDlg::kBrowseButton: Browse(); break;
                case View_WPDlg::kColourButton: ChooseColour(); break;
                case View_WPDlg::kTestButton:
                    m_pPage->RunScreenSaver(GetModel()->GetStringW("SCREENSAVER_FILEPATH"));
                    break;
                case View_WPDlg::kSettingsButton:
                    m_pPage->ConfigureScreenSaver(GetModel()->GetStringW("SCREENSAVER_FILEPATH"));
                    break;
                case View_WPDlg::kWaitUp:
                case View_WPDlg::kWaitDown:
                    ovelapi::PushWith(L"CmdScreenSaver::SetWaitTime", {static_cast<int>(lParam), UserName()});
                    break;
                case View_WPDlg::kHelpButton:
                    ShowHelp(View_WPDlg::kPageId);
                    break;
                default: break;
            }
            break;
        case PageViewFrame::kComboChange:
            if (wParam == View_WPDlg::kTypeCombo) SetDisplayType(static_cast<int>(lParam));
            if (wParam == View_WPDlg::kSaverCombo) ChooseScreenSaver();
            break;
        case View_WPDlg::kResumeChanged:
            ovelapi::PushWith(L"CmdScreenSaver::SetSecure", {static_cast<int>(wParam), UserName()});
            break;
        default: break;
    }
    return 0;
}

void Controller_WPDlg::Initialise() {
    Set("WP_WALLPAPAER", 1);
    Set("WP_SCREENSAVER", 1);
    if (Key("WP_WALLPAPAER") == 1) LoadWallpaper();
    if (Key("WP_SCREENSAVER") == 1) LoadScreenSaver();
    m_pPage->m_Sections.clear();
    if (Key("WP_WALLPAPAER") == 1 && Key("XP_START_EDITION") == 0)
        m_pPage->AddSection(View_WPDlg::kWallpaperSection, View_WPDlg::kWallpaperHeight);
    if (Key("WP_SCREENSAVER") == 1) m_pPage->AddSection(View_WPDlg::kScreenSaverSection, View_WPDlg::kScreenSaverHeight);
    int height = CViewContents_BaseDlg::kFirstSectionY;
    for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    m_pPage->m_nVContentsSize = height;
    m_pPage->CreateSections();
    m_pPage->UpdateLayout();
}

void Controller_WPDlg::Shown() {
    if (Key("WP_WALLPAPAER") == 1) LoadWallpaper();
    if (Key("WP_SCREENSAVER") == 1) LoadScreenSaver();
    if (Key("WP_WALLPAPAER") == 1) ShowWallpaper();
    if (Key("WP_SCREENSAVER") == 1) ShowScreenSaverList();
}

void Controller_WPDlg::LoadWallpaper() {
    Model* model = GetModel();
    Set("XP_START_EDITION", g_pfnIsStarterEdition && g_pfnIsStarterEdition() ? 1 : 0);
    const std::wstring path = ovelapi::PushWith(L"CmdWallpaper::GetWallpaperFileName", {UserName()}).ResultText(0);
    const ovelapi::NamedCommand type = ovelapi::PushWith(L"CmdWallpaper::GetWallpaperType", {UserName()});
    const ovelapi::NamedCommand colour = ovelapi::PushWith(L"CmdWallpaper::GetBackgroundColor", {UserName()});
    model->SetStringW("WALLPAPER_FILEFULLNAME", path.c_str());
    model->SetStringW("WALLPAPER_FILENAME", FileTitleFromPath(path).c_str());
    Set("WALLPAPER_TYPE", type.Result(0));
    model->SetStringW("WALLPAPER_BACKGROUND_COLOR", colour.ResultText(0).c_str());
}

void Controller_WPDlg::ShowWallpaper() {
    m_pPage->LoadWallpaperImage(GetModel()->GetStringW("WALLPAPER_FILEFULLNAME"));
    if (CEvoComboBox* types = m_pPage->TypeCombo()) {
        const int type = Key("WALLPAPER_TYPE");
        if (type < types->GetItemCount()) {
            types->SetCurSel(type);
            if (types->m_hWnd) types->Invalidate();
        }
    }
    m_pPage->SetColourButtonColour(ParseRgbString(GetModel()->GetStringW("WALLPAPER_BACKGROUND_COLOR").c_str()));
}

void Controller_WPDlg::WallpaperChanged() {
    ShowWallpaper();
    m_pPage->UpdateLayout();
}

void Controller_WPDlg::Browse() {
    const std::wstring path = m_pPage->BrowseWallpaperFile();
    if (path.empty()) return;
    ovelapi::PushWith(L"CmdWallpaper::SetWallpaper", {path, UserName()});
    GetModel()->SetStringW("WALLPAPER_FILEFULLNAME", path.c_str());
    GetModel()->SetStringW("WALLPAPER_FILENAME", FileTitleFromPath(path).c_str());
    WallpaperChanged();
}

void Controller_WPDlg::SetDisplayType(int index) {
    ovelapi::PushWith(L"CmdWallpaper::SetWallpaperStyle", {index, UserName()});
    Set("WALLPAPER_TYPE", index);
    WallpaperChanged();
}

void Controller_WPDlg::ChooseColour() {
    const COLORREF old = ParseRgbString(GetModel()->GetStringW("WALLPAPER_BACKGROUND_COLOR").c_str());
    const COLORREF chosen = m_pPage->PickBackgroundColor(old);
    if (chosen == old) return;
    const std::wstring text = FormatRgbString(chosen);
    ovelapi::PushWith(L"CmdWallpaper::SetWallpaperBackground", {text, UserName()});
    GetModel()->SetStringW("WALLPAPER_BACKGROUND_COLOR", text.c_str());
    WallpaperChanged();
}

void Controller_WPDlg::LoadScreenSaver() {
    Set("SCREENSAVER_SECURE", ovelapi::PushWith(L"CmdScreenSaver::GetSecure", {UserName()}).Result(0));
    Set("SCREENSAVER_WAITTIME", ovelapi::Push(L"CmdScreenSaver::GetWaitTime").Result(0));
    m_pPage->OnModelUpdate(GetModel());
}

void Controller_WPDlg::StopPreview(int processId) {
    if (processId > 0) m_pPage->StopScreenSaverPreview(processId);
}

void Controller_WPDlg::ShowScreenSaverList() {
    CEvoComboBox* savers = m_pPage->SaverCombo();
    if (savers) savers->DeleteAllItems();
    std::vector<ScreenSaverEntry> entries;
    if (const ovelapi::NamedCommand list = ovelapi::PushWith(L"CmdScreenSaver::GetList", {UserName()}); list.Got())
        entries = ParseScreenSaverList(list.ResultText(0), LoadLanguageString(L"S_SCREEN_SS_NONE").GetString());
    const auto enable = [this](BOOL on) {
        for (CWnd* w : {static_cast<CWnd*>(m_pPage->Button(View_WPDlg::kTestButton)),
                        static_cast<CWnd*>(m_pPage->Button(View_WPDlg::kSettingsButton)),
                        static_cast<CWnd*>(m_pPage->WaitBox())})
            if (w && w->m_hWnd) w->EnableWindow(on);
    };
    int selection = -1;
    if (entries.empty()) {
        enable(FALSE);
    } else {
        enable(TRUE);
        for (size_t i = 0; i < entries.size(); ++i) {
            const ScreenSaverEntry& e = entries[i];
            m_pPage->AddScreenSaverName(e.FileName);
            if (e.CurrentlyUse != 1) continue;
            if (e.FilePath.empty()) {
                enable(FALSE);
            } else {
                StopPreview(m_nPreviewId);
                const int id = m_pPage->StartScreenSaverPreview(e.FilePath);
                Set("SCREENSAVER_RUNNING_PID", id);
                m_nPreviewId = id;
                GetModel()->SetStringW("SCREENSAVER_FILEPATH", e.FilePath.c_str());
            }
            selection = static_cast<int>(i);
        }
    }
    if (savers) {
        const int index = selection < 0 ? 0 : selection;
        if (index < savers->GetItemCount()) savers->SetCurSel(index);
    }
    m_pPage->SetWaitMinutes(Key("SCREENSAVER_WAITTIME"));
    m_pPage->UpdateLayout();
}

void Controller_WPDlg::ChooseScreenSaver() {
    StopPreview(Key("SCREENSAVER_RUNNING_PID"));
    const std::wstring name = m_pPage->GetSelectedScreenSaverName();
    const std::wstring none = LoadLanguageString(L"S_SCREEN_SS_NONE").GetString();
    std::wstring path;
    if (const ovelapi::NamedCommand list = ovelapi::PushWith(L"CmdScreenSaver::GetList", {UserName()}); list.Got())
        for (const ScreenSaverEntry& e : ParseScreenSaverList(list.ResultText(0), none))
            if (e.FileName == name) {
                path = e.FilePath;
                break;
            }
    ovelapi::PushWith(L"CmdScreenSaver::SetScreenSaver", {path, UserName()});
    ShowScreenSaverList();
    if (name != none) ovelapi::PushWith(L"CmdScreenSaver::SetWaitTime", {m_pPage->WaitMinutes() * 60, UserName()});
}
