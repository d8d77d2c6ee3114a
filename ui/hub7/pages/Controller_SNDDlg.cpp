/*
 * Carries sound settings between the engine, the page model and the view. ReadState fills the
 * model from the engine, and ShowState then picks the chart, 3D or plain look from SOUND_PRESET,
 * so a reading has to come before a showing. A preset, chart or 3D choice runs the other way: it
 * is pushed to the engine, written to the model and shown through ShowState, without asking the
 * engine for the preset again. The option boxes differ, as ShowState reads them from the engine on
 * every call.
 */
#include "Controller_SNDDlg.h"

#include "View_SNDDlg.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>

namespace {

// OnButton drops these ids before it tries the chart cells and the preset table.
constexpr UINT kIgnoredButtons[] = {170100, 170101};

// Pushes the command when it exists; its result 0, or 0 without it.
int Read(const wchar_t* name) { return ovelapi::Push(name).Result(0); }

// The value goes into parameter 0. No result comes back, so callers write the model whether or not
// the engine took the value.
void PushValue(const wchar_t* name, int value) { ovelapi::NamedCommand(name).Value(0, value).Push(); }

// Code 0 counts as a chart code because ChooseAdvanced stores it for a cell choice. ShowState
// tests this first, so a code in the range does not reach its 3D or plain branch.
bool InChart(int preset) { return preset >= 0 && preset <= View_SNDDlg::kLastAdvancedCode; }

}  // namespace

// These values hold until ReadState replaces them; SND_INITIALIZE stays 0 until WM_INITDIALOG has
// built the page.
Controller_SNDDlg::Controller_SNDDlg(View_SNDDlg* view) : Controller(view), m_pPage(view) {
    Set("SND_INITIALIZE", 0);
    Set("SOUND_3D_SUPPORT", 1);
    Set("SOUND_ADVENCE_INDEX", kCentreCell);
}

// Without a model the answer is 0, which callers cannot tell from a stored 0.
int Controller_SNDDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_SNDDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

int Controller_SNDDlg::CellOfPreset(int preset) noexcept {
    // The centre cell has no preset value of its own: 0 stands for it, and
    // the values around it skip it.
    if (preset >= 1 && preset <= 12) return preset - 1;
    // Presets 1 to 12 fill cells 0 to 11 and 13 to 24 keep their number: 12 gives cell 11, 13
    // gives cell 13, and cell 12 stays free for the centre.
    if (preset >= 13 && preset <= 24) return preset;
    // Negative codes and codes above 24 land here as well as 0, so the result stays within cells 0
    // to 24.
    return kCentreCell;
}

LRESULT Controller_SNDDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case WM_INITDIALOG:
            Set("SA_AURIVOX", 1);
            // The model is filled before the controls are created and laid out, and SND_INITIALIZE
            // turns 1 after both steps.
            ReadState();
            m_pPage->CreatePresetControls();
            m_pPage->UpdateLayout();
            Set("SND_INITIALIZE", 1);
            break;
        case PageViewFrame::kShown:
            // SA_AURIVOX becomes 1 in WM_INITDIALOG, so a showing that comes earlier reads
            // nothing. Later ones read the engine afresh and pick up changes made while the page
            // was hidden.
            if (wParam != 1 || Key("SA_AURIVOX") == 0) break;
            ReadState();
            ShowState();
            break;
        case PageViewFrame::kButtonClick: OnButton(static_cast<UINT>(wParam)); break;
        // The switch id in wParam is not looked at: a switch change on this page is taken as the
        // 3D depth.
        case PageViewFrame::kSwitchChange: Set3DDepth(lParam); break;
        case View_SNDDlg::kCheckCode:
            if (wParam == View_SNDDlg::kAutoVolumeCode)
                SetOption(L"CmdAurivox::SetAutoVolume", "SOUND_AUTOVOLUME_ENABLE", static_cast<int>(lParam));
            else if (wParam == View_SNDDlg::kAdvVolumeCode)
                SetOption(L"CmdAurivox::SetAdvVolume", "SOUND_ADVVOLUME_ENABLE", static_cast<int>(lParam));
            else if (wParam == View_SNDDlg::kAmbienceCode)
                SetOption(L"CmdAurivox::SetAmbience", "SOUND_AMBIENCE_ENABLE", static_cast<int>(lParam));
            break;
        default: break;
    }
    return 0;
}

void Controller_SNDDlg::ReadState() {
    Set("SOUND_EXTEND_SUPPORT", Read(L"CmdAurivox::GetAurivoxExtendSupport"));
    Read(L"CmdAurivox::GetAurivoxSupport");  // the root view decided on it
    Set("SOUND_3D_SUPPORT", Read(L"CmdAurivox::GetAurivox3DDepth"));
    ReadOptions();
    const int preset = Read(L"CmdAurivox::GetPreset");
    Set("SOUND_PRESET", preset);
    // A fresh reading has no earlier choice, so both keys start equal; the Choose methods later
    // move the old preset here before they overwrite SOUND_PRESET.
    Set("SOUND_BEFORE_PRESET", preset);
    Set("SOUND_3DDEPTH_LEVEL", Read(L"CmdAurivox::Get3DDepthLevel"));
    // The cell is worked out again from the preset the engine reports, which replaces the index
    // left by the last cell click.
    Set("SOUND_ADVENCE_INDEX", CellOfPreset(preset));
}

void Controller_SNDDlg::ReadOptions() {
    Set("SOUND_AMBIENCE_ENABLE", Read(L"CmdAurivox::GetAmbience"));
    Set("SOUND_AUTOVOLUME_ENABLE", Read(L"CmdAurivox::GetAutoVolume"));
    Set("SOUND_ADVVOLUME_ENABLE", Read(L"CmdAurivox::GetAdvVolume"));
}

void Controller_SNDDlg::ShowState() {
    const int preset = Key("SOUND_PRESET");
    CCheckButton& autoBox = m_pPage->AutoVolumeBox();
    auto show = [](CWnd& box, bool visible) {
        // A box without a window is skipped, so this can run before the controls exist.
        if (box.m_hWnd) box.ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    if (InChart(preset)) {
        const int cell = Key("SOUND_ADVENCE_INDEX");
        const std::vector<CEvoTextButton*> cells = m_pPage->Chart().GetLevels();
        // Setting the flag on all cells also clears the cell selected before.
        for (size_t i = 0; i < cells.size(); ++i) cells[i]->SetSelected(static_cast<int>(i) == cell);
        m_pPage->Show3DDepth(0);
        m_pPage->ShowAdvancedChart(1);
        show(autoBox, false);
        show(m_pPage->AdvVolumeBox(), true);
        show(m_pPage->AmbienceBox(), true);
    } else if (preset == View_SNDDlg::k3DCode) {
        show(autoBox, true);
        show(m_pPage->AdvVolumeBox(), false);
        show(m_pPage->AmbienceBox(), false);
        m_pPage->ShowAdvancedChart(0);
        m_pPage->Show3DDepth(1);
        m_pPage->Set3DDepthLevel(Key("SOUND_3DDEPTH_LEVEL"));
    } else {
        // Auto volume can be changed with an ordinary preset but is greyed out while the effect is
        // off.
        if (autoBox.m_hWnd) autoBox.EnableWindow(preset != View_SNDDlg::kOffCode);
        show(autoBox, true);
        show(m_pPage->AdvVolumeBox(), false);
        show(m_pPage->AmbienceBox(), false);
        m_pPage->ShowAdvancedChart(0);
        m_pPage->Show3DDepth(0);
    }
    // Read again after the mode is settled, so the boxes show the engine's values under the new
    // preset and not those last stored.
    ReadOptions();
    m_pPage->SetAmbience(Key("SOUND_AMBIENCE_ENABLE"));
    m_pPage->SetAutoVolume(Key("SOUND_AUTOVOLUME_ENABLE"));
    m_pPage->SetAdvVolume(Key("SOUND_ADVVOLUME_ENABLE"));
    m_pPage->SelectPreset(preset);
    // Layout comes last because the branches above change which controls are visible.
    m_pPage->UpdateLayout();
}

void Controller_SNDDlg::OnButton(UINT id) {
    const bool extended = Key("SOUND_EXTEND_SUPPORT") == 1;
    if (id == View_SNDDlg::kHelpButton) {
        ShowHelp(View_SNDDlg::kPageId);
        return;
    }
    if (id == View_SNDDlg::kDefaultButton) {
        RestoreDefaults();
        return;
    }
    for (UINT ignored : kIgnoredButtons)
        if (id == ignored) return;
    // The id gives the cell directly: 170032 - 170020 = 12, the centre cell. The index must be
    // stored before ChooseAdvanced, which pushes it from the model.
    if (id >= kFirstCell && id <= kLastCell) {
        Set("SOUND_ADVENCE_INDEX", static_cast<int>(id - kFirstCell));
        ChooseAdvanced();
        return;
    }
    // The table depends on whether the extended effect is supported, so an id may be known in one
    // case and ignored in the other.
    const View_SNDDlg::PresetEntry* entry = View_SNDDlg::FindEntry(extended, id);
    if (!entry) return;
    switch (entry->kind) {
        case View_SNDDlg::kAdvancedEntry: ChooseAdvanced(); break;
        case View_SNDDlg::k3DEntry:
            if (Key("SOUND_3D_SUPPORT") == 1) Choose3D();
            break;
        case View_SNDDlg::kPresetEntry: ChoosePreset(entry->code); break;
    }
}

void Controller_SNDDlg::ChoosePreset(int code) {
    Set("SOUND_BEFORE_PRESET", Key("SOUND_PRESET"));
    // Only the pushed number carries the offset: code 5 goes out as 105 while the model keeps 5.
    PushValue(L"CmdAurivox::SetPreset", code + kPushedPresetBase);
    Set("SOUND_PRESET", code);
    ShowState();
}

void Controller_SNDDlg::ChooseAdvanced() {
    // The cell comes from the model, so the chart's own entry button applies the cell last stored
    // there.
    PushValue(L"CmdAurivox::SetSoundAdvence", Key("SOUND_ADVENCE_INDEX"));
    Set("SOUND_BEFORE_PRESET", Key("SOUND_PRESET"));
    // 0 falls in the chart range, which makes ShowState open the chart with the stored cell
    // marked.
    Set("SOUND_PRESET", 0);
    ShowState();
}

void Controller_SNDDlg::Choose3D() {
    // Pushed without parameters. When the engine lacks the command the push is skipped, but the
    // model still moves to 3D mode.
    if (const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdAurivox::SetSound3DDepth"))
        OVELAPI_PushCommand(command);
    Set("SOUND_BEFORE_PRESET", Key("SOUND_PRESET"));
    Set("SOUND_PRESET", View_SNDDlg::k3DCode);
    ShowState();
}

void Controller_SNDDlg::Set3DDepth(LPARAM position) {
    // The switch's top position (1) is on; the page already shows it.
    const int level = position == 1 ? 1 : 0;
    PushValue(L"CmdAurivox::Set3DDepthLevel", level);
    // The pushed and stored levels use different numbers for on: position 1 pushes 1 and stores 2,
    // while any other position pushes and stores 0.
    Set("SOUND_3DDEPTH_LEVEL", level == 1 ? 2 : 0);
}

void Controller_SNDDlg::SetOption(const wchar_t* command, const char* key, int state) {
    // No ShowState follows, since the page's mode depends on the preset and not on these options.
    PushValue(command, state);
    Set(key, state);
}

void Controller_SNDDlg::RestoreDefaults() {
    // Any popup answer other than 1 leaves the engine and the model untouched.
    if (ShowMessagePopup(LoadLanguageString(L"S_COMMON_DEFAULT_DESC")) != 1) return;
    PushValue(L"CmdAurivox::SetPreset", View_SNDDlg::kOffCode + kPushedPresetBase);
    Set("SOUND_PRESET", View_SNDDlg::kOffCode);
    // This has to be pushed before ShowState, which reads the options back from the engine.
    // Ambience, advanced volume and 3D depth keep their values.
    PushValue(L"CmdAurivox::SetAutoVolume", 0);
    Set("SOUND_AUTOVOLUME_ENABLE", 0);
    ShowState();
}
