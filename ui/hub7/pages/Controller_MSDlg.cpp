/*
 * Builds the game mode page and carries its switch to the engine. The switch is drawn from
 * GAMEMODE_ENABLE, which starts as unknown and then follows the user's moves; the engine is not
 * asked for its state here. Initialise has to run before ShowSwitch can do anything, as it sets
 * the MS_GAMEMODE flag and creates the sections.
 */
#include "Controller_MSDlg.h"

#include "View_MSDlg.h"

#include <ovelapi/ovelapi.h>

Controller_MSDlg::Controller_MSDlg(View_MSDlg* view) : Controller(view), m_pPage(view) { Set("MS_INITIALIZE", 0); }

int Controller_MSDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_MSDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

LRESULT Controller_MSDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case WM_INITDIALOG:
            Initialise();
            Set("MS_INITIALIZE", 1);
            break;
        case PageViewFrame::kShown: ShowSwitch(); break;
        case PageViewFrame::kSwitchChange: {
            if (wParam != View_MSDlg::kGameModeSwitch) break;
            const int state = static_cast<int>(lParam);
            // Only 1 enables game mode; any other state takes the disable command.
            if (const OVELAPI_HANDLE command =
                    OVELAPI_GetCommand(state == 1 ? L"CmdGameMode::OnEnable" : L"CmdGameMode::OnDisable"))
                OVELAPI_PushCommand(command);
            Set("GAMEMODE_ENABLE", state);
            break;
        }
        default: break;
    }
    return 0;
}

void Controller_MSDlg::Initialise() {
    Set("MS_GAMEMODE", 1);
    Set("MS_GAMEOPTION", Key("USERPRIV") == kAdministrator ? 1 : 0);
    // Set ahead of the ShowSwitch call below, so that a state left in the model is not shown.
    if (Key("MS_GAMEMODE") != 0) Set("GAMEMODE_ENABLE", kUnknownState);
    m_pPage->m_Sections.clear();
    if (Key("MS_GAMEMODE") != 0) m_pPage->AddSection(View_MSDlg::kGameModeSection, kSectionHeight);
    if (Key("MS_GAMEOPTION") != 0) m_pPage->AddSection(View_MSDlg::kOptionSection, kSectionHeight);
    // An administrator gets two sections, 141 + 141 = 282 plus two gaps; another user gets 141
    // plus one gap.
    int height = CViewContents_BaseDlg::kFirstSectionY;
    for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    m_pPage->m_nVContentsSize = height;
    m_pPage->CreateSections();
    ShowSwitch();
}

void Controller_MSDlg::ShowSwitch() {
    if (Key("MS_GAMEMODE") == 0) return;
    if (CSlideButton* sw = m_pPage->GameModeSwitch()) sw->SetCheck(Key("GAMEMODE_ENABLE"));
}
