/*
 * Asks the engine which feature menus exist, turns the answers into model keys, and passes change
 * pulses from the window model to the category models. On WM_INITDIALOG the frame's controller
 * runs the queries, writing category flags to the window model and the raw answers to the category
 * models. Each page controller, on its own key message, combines those answers with the privilege
 * and test flags into the keys of its page, so the answers have to be written before that message
 * arrives. Later updates of the window model are forwarded as short pulses.
 */
#include "Controller_Contents.h"

#include "ViewMain.h"

#include <ovelapi/ovelapi.h>

#include <initializer_list>
#include <vector>

namespace {

// Category ids, used to pick a category's model and, for general and power, the page to bring up.
// Sound has none here because its query only sets a flag in the window model.
constexpr int kGeneral = 104;
constexpr int kBoot = 105;
constexpr int kPower = 106;
constexpr int kNetwork = 107;
constexpr int kDisplay = 108;
constexpr int kInput = 110;

// Result 0 of each command after a push, 0 for one that cannot be had.
std::vector<int> MenuResults(std::initializer_list<const wchar_t*> classes) {
    // Keeps one entry per name in the order given, even for a missing command, since callers match
    // results to keys by position.
    std::vector<int> results;
    for (const wchar_t* name : classes) {
        const std::wstring command = std::wstring(name) + L"::GetMenuExistStatus";
        int result = 0;
        if (OVELAPI_HANDLE handle = OVELAPI_GetCommand(command.c_str())) {
            // The push comes before the read: the result is fetched from the same handle
            // afterwards.
            OVELAPI_PushCommand(handle);
            result = OVELAPI_GetResultValue(handle, 0);
        }
        results.push_back(result);
    }
    return results;
}

bool AnyNonZero(const std::vector<int>& results) {
    for (int r : results)
        if (r != 0) return true;
    return false;
}

// The key reads 1 only until Notify returns. Lowering it is not announced, but without it the next
// unrelated Notify would look like the same change again.
void PulseIn(Model& model, const char* key) {
    model.SetValue(key, 1);
    model.Notify();
    model.SetValue(key, 0);
}

// Change keys of the window model that start at 0. Those tested by the two forwarding chains are
// all here.
const char* const kChangeKeys[] = {"LCDBRIGHTNESSCHANGE", "SILENTMODECHANGE", "KBDBACKLITCHANGE", "WIRELESSCHANGE",
                                   "SHIFTORACHANGE",      "FASTBOOTCHANGE",   "WIFICHANGE",       "RESCANWIFI",
                                   "MOBILEAPCHANGE",      "TOUCHPADCHANGE"};

}  // namespace

// ---------------------------------------------------------------- frame

Controller_Main_BaseDlg::Controller_Main_BaseDlg(CViewMain_BaseDlg* frame) : Controller(frame), m_pFrame(frame) {
    for (const char* key : kChangeKeys) GetModel()->SetValue(key, 0);
}

LRESULT Controller_Main_BaseDlg::OnMsg(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) QueryMenus();
    return 0;
}

// Fills two levels: a _MENU flag per category in the window model, and the raw answers in the
// category models. General, boot and power also need the privilege flag. MUITEST raises the
// category flags but leaves the raw answers alone. With privilege 1, MUITEST 0 and answers 0, 0,
// 1, 0, GENERAL_MENU becomes 1; with privilege 0 it is 0 even in test mode.
void Controller_Main_BaseDlg::QueryMenus() {
    Model& window = *GetModel();
    const bool p = window.GetValue("PROGRAM_PRIVILIGE") != 0;
    const bool m = window.GetValue("MUITEST") != 0;
    // Pairs keys with results by position, so a key list must follow the order of its command list
    // and be no longer than it.
    auto write = [&](int category, std::initializer_list<const char*> keys, const std::vector<int>& results) {
        Model& model = m_pFrame->CategoryModel(category);
        size_t i = 0;
        for (const char* key : keys) model.SetValue(key, results[i++]);
    };

    std::vector<int> r = MenuResults({L"CmdSupportKbdBacklitMenu", L"CmdSupportSilentMenu",
                                      L"CmdSupportMaxPerformanceMenu", L"CmdSupportDockChimeMenu"});
    window.SetValue("GENERAL_MENU", p && (m || AnyNonZero(r)));
    // No command stands behind this key. It is written apart so that the four answers still line
    // up with the four keys below.
    m_pFrame->CategoryModel(kGeneral).SetValue("SUB_GEN_UAC", 0);
    write(kGeneral, {"SUB_GEN_KBD", "SUB_GEN_SILENT", "SUB_GEN_MAX", "SUB_GEN_DOCKCHIME"}, r);

    r = MenuResults({L"CmdSupportExpressCacheMenu", L"CmdSupportIRSTMenu"});
    window.SetValue("BOOT_MENU", p && (m || AnyNonZero(r)));
    write(kBoot, {"SUB_BOOT_EC", "SUB_BOOT_IRST"}, r);

    r = MenuResults({L"CmdSupportEcomodeMenu", L"CmdSupportBLEMenu", L"CmdSupportChargeableUSBMenu"});
    window.SetValue("POWER_MENU", p && (m || AnyNonZero(r)));
    write(kPower, {"SUB_PM_ECO", "SUB_PM_BLE", "SUB_PM_USB"}, r);

    r = MenuResults({L"CmdSupportWiFiMenu", L"CmdSupportWirelessMenu", L"CmdSupportWiredMenu",
                     L"CmdSupportMobileAPMenu"});
    // From here on privilege does not decide the category itself; the network and display pages
    // apply it to single features.
    window.SetValue("NETWORK_MENU", m || AnyNonZero(r));
    write(kNetwork, {"SUB_NET_WIFI", "SUB_NET_WIRELESS", "SUB_NET_WIRED", "SUB_NET_MOBILEAP"}, r);

    r = MenuResults({L"CmdSupportBrightnessMenu", L"CmdSupportColorMenu"});
    window.SetValue("DISPLAY_MENU", m || AnyNonZero(r));
    write(kDisplay, {"SUB_DP_BRIGHTNESS", "SUB_DP_COLOR"}, r);

    r = MenuResults({L"CmdSupportAurivoxMenu"});
    window.SetValue("SOUND_MENU", m || AnyNonZero(r));

    r = MenuResults({L"CmdSupportTouchpadMenu", L"CmdSupportTouchScreenMenu"});
    window.SetValue("INPUT_MENU", m || AnyNonZero(r));
    write(kInput, {"SUB_IN_TOUCHPAD", "SUB_IN_TOUCHSCREEN"}, r);
}

int Controller_Main_BaseDlg::Flag(const char* key) const { return GetModel()->GetValue(key); }

// Both chains run on each update, but within a chain the first raised key wins. Silent mode and
// backlight raised together forward only silent mode; brightness and Wi-Fi raised together are
// both forwarded, being in different chains.
void Controller_Main_BaseDlg::OnModelUpdate(Subject*) {
    ForwardChainA();
    ForwardChainB();
}

// The window model's own key is not lowered here. While it stays raised, each further update
// forwards it again.
void Controller_Main_BaseDlg::ForwardChainA() {
    if (Flag("LCDBRIGHTNESSCHANGE"))
        PulseIn(m_pFrame->CategoryModel(kDisplay), "LCDBRIGHTNESSCHANGE");
    else if (Flag("SILENTMODECHANGE"))
        PulseIn(m_pFrame->CategoryModel(kGeneral), "SILENTMODECHANGE");
    else if (Flag("KBDBACKLITCHANGE"))
        PulseIn(m_pFrame->CategoryModel(kGeneral), "KBDBACKLITCHANGE");
}

void Controller_Main_BaseDlg::ForwardChainB() {
    Model& window = *GetModel();
    Model& network = m_pFrame->CategoryModel(kNetwork);
    if (Flag("WIRELESSCHANGE")) {
        PulseIn(network, "WIRELESSCHANGE");
    } else if (Flag("WIFICHANGE")) {
        network.SetValue("WIFICHANGE", 1);
        // The message is copied before Notify so that observers find it together with the raised
        // flag. Afterwards only the flag is lowered; the message stays.
        network.SetValue("WIFICHANGEMESSAGE", window.GetValue("WIFICHANGEMESSAGE"));
        network.Notify();
        network.SetValue("WIFICHANGE", 0);
    } else if (Flag("MOBILEAPCHANGE")) {
        network.SetValue("MOBILEAPCHANGE", 1);
        network.SetValue("MOBILEAPCHANGEMESSAGE", window.GetValue("MOBILEAPCHANGEMESSAGE"));
        network.Notify();
        network.SetValue("MOBILEAPCHANGE", 0);
    } else if (Flag("RESCANWIFI")) {
        PulseIn(network, "RESCANWIFI");
    } else if (Flag("TOUCHPADCHANGE")) {
        PulseIn(m_pFrame->CategoryModel(kInput), "TOUCHPADCHANGE");
    } else if (Flag("SHIFTORACHANGE")) {
        // Type 1 leads to the general page and type 2 to the power page. Other types forward
        // nothing, yet the delayed close below is still requested.
        const int type = window.GetValue("SHIFTORACHANGETYPE");
        if (type == 1) {
            m_pFrame->ShowPage(kGeneral);
            // Two separate notifications: the first key is back at 0 before the second is raised.
            PulseIn(m_pFrame->CategoryModel(kGeneral), "SHIFTORACHANGE");
            PulseIn(m_pFrame->CategoryModel(kGeneral), "GEN_SILENT_DISABLE");
        } else if (type == 2) {
            m_pFrame->ShowPage(kPower);
            PulseIn(m_pFrame->CategoryModel(kPower), "SHIFTORACHANGE");
            PulseIn(m_pFrame->CategoryModel(kPower), "PM_ECO_Disable");
        }
        if (OVELAPI_HANDLE close = OVELAPI_GetCommand(L"CmdSettingsHub::CloseDialogIn3Seconds"))
            OVELAPI_PushCommand(close);
    }
}

// ---------------------------------------------------------------- pages

Controller_Contents_Base::Controller_Contents_Base(View* page, Model* windowModel, UINT keysMessage)
    : Controller(page), m_pWindowModel(windowModel), m_nKeysMessage(keysMessage) {}

// Waits for the message chosen at construction, WM_INITDIALOG by default, then lets the subclass
// write its keys. A repeated message writes them afresh.
LRESULT Controller_Contents_Base::OnMsg(HWND, UINT message, WPARAM, LPARAM) {
    if (message == m_nKeysMessage) WritePageKeys();
    return 0;
}

bool Controller_Contents_Base::Privileged() const { return m_pWindowModel->GetValue("PROGRAM_PRIVILIGE") != 0; }
bool Controller_Contents_Base::MuiTest() const { return m_pWindowModel->GetValue("MUITEST") == 1; }
int Controller_Contents_Base::Sub(const char* key) const { return GetModel()->GetValue(key); }
void Controller_Contents_Base::Set(const char* key, int value) { GetModel()->SetValue(key, value); }

Controller_Contents_General::Controller_Contents_General(View* page, Model* windowModel)
    : Controller_Contents_Base(page, windowModel) {
    Set("HASSHIFTORA", 0);
    Set("SHIFTORACHANGE", 0);
}

// There is no second set of keys as on the boot and power pages: the frame's answers stay in
// place, and test mode overwrites them directly.
void Controller_Contents_General::WritePageKeys() {
    Set("HASSHIFTORA", m_pWindowModel->GetValue("SHIFTORA_INSTALLED"));
    if (!MuiTest()) return;
    Set("SUB_GEN_UAC", 0);
    Set("SUB_GEN_KBD", 1);
    Set("SUB_GEN_SILENT", 1);
    Set("SUB_GEN_MAX", 1);
    Set("SUB_GEN_DOCKCHIME", 1);
}

// Without privilege a feature gets 0 whatever the engine answered. Test mode comes last and
// outranks that: with privilege 0 and MUITEST 1, BOOT_EC is first 0 and ends as 1.
void Controller_Contents_Boot::WritePageKeys() {
    const bool p = Privileged();
    Set("BOOT_EC", p ? Sub("SUB_BOOT_EC") : 0);
    Set("BOOT_HBP", 0);
    Set("BOOT_IRST", p ? Sub("SUB_BOOT_IRST") : 0);
    Set("BOOT_SFB", 0);
    if (!MuiTest()) return;
    Set("BOOT_EC", 1);
    Set("BOOT_HBP", 0);
    Set("BOOT_IRST", 1);
    Set("BOOT_SFB", 0);
}

Controller_Contents_Power::Controller_Contents_Power(View* page, Model* windowModel)
    : Controller_Contents_Base(page, windowModel) {
    Set("HASSHIFTORA", 0);
    Set("SHIFTORACHANGE", 0);
}

void Controller_Contents_Power::WritePageKeys() {
    const bool p = Privileged();
    // Copied as it is; neither privilege nor test mode changes it.
    Set("HASSHIFTORA", m_pWindowModel->GetValue("SHIFTORA_INSTALLED"));
    Set("PM_BLE", p ? Sub("SUB_PM_BLE") : 0);
    Set("PM_ECO", p ? Sub("SUB_PM_ECO") : 0);
    Set("PM_PM", 0);
    Set("PM_USBCHARGE", p ? Sub("SUB_PM_USB") : 0);
    if (!MuiTest()) return;
    Set("PM_BLE", 1);
    Set("PM_ECO", 1);
    Set("PM_PM", 0);
    Set("PM_USBCHARGE", 1);
}

// Waits for message 100007 instead of WM_INITDIALOG, so this page's keys are written later than
// dialog creation, when that message comes.
Controller_Contents_Network::Controller_Contents_Network(View* page, Model* windowModel)
    : Controller_Contents_Base(page, windowModel, 100007) {}

void Controller_Contents_Network::WritePageKeys() {
    const bool m = MuiTest();
    if (m) Set("SUB_NET_WIFI", 1);
    int bt = 0, g3 = 0;
    // One push yields two answers, result 0 and result 1. Both stay 0 if the command cannot be
    // found.
    if (OVELAPI_HANDLE handle = OVELAPI_GetCommand(L"CmdSupportWirelessMenu::GetBT3GExistStatus")) {
        OVELAPI_PushCommand(handle);
        bt = OVELAPI_GetResultValue(handle, 0);
        g3 = OVELAPI_GetResultValue(handle, 1);
    }
    Set("BT_EXIST", bt);
    Set("3G_EXIST", g3);
    if (m) {
        Set("SUB_NET_WIRELESS", 1);
        Set("BT_EXIST", 1);
        Set("3G_EXIST", 1);
        Set("SUB_NET_WIRED", 1);
    }
    // Reads and rewrites the same key, so without privilege the engine's answer is replaced by 0
    // until the frame queries again. The test-mode line must follow, or this one would undo it.
    Set("SUB_NET_MOBILEAP", Privileged() ? Sub("SUB_NET_MOBILEAP") : 0);
    if (m) Set("SUB_NET_MOBILEAP", 1);
}

void Controller_Contents_Display::WritePageKeys() {
    // Brightness alone depends on privilege; the colour answer passes through unchanged.
    Set("DP_BRIGHTNESS", Privileged() ? Sub("SUB_DP_BRIGHTNESS") : 0);
    Set("DP_COLOR", Sub("SUB_DP_COLOR"));
    Set("DP_DPI", 0);
    Set("DP_MULTIDISPLAY", 0);
    if (!MuiTest()) return;
    Set("DP_BRIGHTNESS", 1);
    Set("DP_COLOR", 1);
    Set("DP_DPI", 0);
    Set("DP_MULTIDISPLAY", 0);
}

// Both engine answers pass through without a privilege test, and test mode then forces them to 1.
void Controller_Contents_Input::WritePageKeys() {
    Set("IN_KPEN", 0);
    Set("IN_TOUCHPAD", Sub("SUB_IN_TOUCHPAD"));
    Set("IN_TOUCHSCREEN", Sub("SUB_IN_TOUCHSCREEN"));
    if (!MuiTest()) return;
    Set("IN_KPEN", 0);
    Set("IN_TOUCHPAD", 1);
    Set("IN_TOUCHSCREEN", 1);
}
