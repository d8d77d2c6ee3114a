// The controllers without windows: which categories and sub-pages exist, and
// which category model each change message reaches.
#include "Controller_Contents.h"
#include "SettingsHub2Dlg.h"
#include "ViewMain.h"
#include "resource.h"
#include "test_module.h"
#include "hub_module.h"

#include <ovelbase/Observer.h>
#include <ovelbase/Subject.h>
#include <ovelbase/View.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A page stand-in: a view on a category model, for its controller.
class PageView : public View {
public:
    explicit PageView(Model* model) : View(model) {}
    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override { return nullptr; }
};

// Records, at each notification of a model, the watched keys that are 1.
class Recorder : public Observer {
public:
    // Attaches on construction and detaches in the destructor, so the model, held by reference,
    // has to outlive the recorder. In the tests the recorders are declared after the frame that
    // supplies the models, and so are destroyed first.
    Recorder(Model& model, std::string name) : model_(model), name_(std::move(name)) { model_.Attach(this); }
    ~Recorder() override { model_.Detach(this); }
    // Reads the model afresh at each notification instead of looking at what changed. Keys raised
    // together are logged in the order of the table, not in the order they were set, so the
    // expected lists must follow that order.
    void Update(Subject*) override {
        static const char* const kKeys[] = {
            "LCDBRIGHTNESSCHANGE", "SILENTMODECHANGE", "KBDBACKLITCHANGE", "WIRELESSCHANGE", "WIFICHANGE",
            "MOBILEAPCHANGE",      "RESCANWIFI",       "TOUCHPADCHANGE",   "SHIFTORACHANGE", "GEN_SILENT_DISABLE",
            "PM_ECO_Disable"};
        for (const char* key : kKeys) {
            int value = 0;
            // A missing key and a value other than 1 are both skipped. The notification that takes
            // a flag back to 0 therefore adds no line, and a raised and cleared flag counts once.
            if (!model_.getValue(key, value) || value != 1) continue;
            std::string line = name_ + ":" + key;
            int detail = 0;
            // These two keys carry a number beside the flag, and it becomes part of the line: a
            // Wi-Fi message with lParam 7 gives "Network:WIFICHANGE=7". A lost or swapped detail
            // then fails the same comparison as a lost flag.
            if (std::string(key) == "WIFICHANGE" && model_.getValue("WIFICHANGEMESSAGE", detail))
                line += "=" + std::to_string(detail);
            if (std::string(key) == "MOBILEAPCHANGE" && model_.getValue("MOBILEAPCHANGEMESSAGE", detail))
                line += "=" + std::to_string(detail);
            (*log_).push_back(line);
        }
    }
    // Set by the test after construction. It must point to a log before a notification finds a
    // watched key at 1, because Update dereferences it unchecked. Several recorders may share one
    // log, which then also shows the order in which the models were notified.
    std::vector<std::string>* log_ = nullptr;

private:
    Model& model_;
    std::string name_;
};

// Sends raw messages to the dialog's controller and compares what arrives at the seven category
// models. One dialog and one frame serve all the cases, so state left by one message is there for
// the next.
TEST(Hub8ChangeMessages, EachReachesItsCategoryModelOnce) {
    SettingsHub2Dlg dialog;
    // The frame is built on the dialog's own window model. That shared model is the link: the
    // dialog's controller raises a flag in it, and the frame passes the flag on to a category
    // model.
    CViewMain_BaseDlg frame(IDD_MAIN_FRAME, nullptr, &dialog.WindowModel());
    std::vector<std::string> log;
    const std::pair<int, const char*> categories[] = {{104, "General"}, {105, "Boot"},    {106, "Power"},
                                                      {107, "Network"}, {108, "Display"}, {109, "Sound"},
                                                      {110, "Input"}};
    // Held by pointer because a recorder registers its own address with the model. Growth of the
    // vector moves the pointers but leaves the recorders where they are.
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (const auto& [id, name] : categories) {
        recorders.push_back(std::make_unique<Recorder>(frame.CategoryModel(id), name));
        recorders.back()->log_ = &log;
    }
    Controller* controller = dialog.GetController();
    // The order of the rows matters. 0xFFFFFB38 carries no mode itself and repeats the type of the
    // last 0x52C message: nothing in the first row, the Power keys after wParam 2, nothing again
    // after wParam 3. Moving one of these rows changes what it should expect.
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<std::string> pulses;
    } cases[] = {
        // Before any mode switch: no type yet, no page change, no throw.
        {"mode change first", 0xFFFFFB38, 0, 0, {}},
        {"brightness", 0x471, 0, 0, {"Display:LCDBRIGHTNESSCHANGE"}},
        {"silent mode", 0x473, 0, 0, {"General:SILENTMODECHANGE"}},
        {"touchpad", 0x474, 0, 0, {"Input:TOUCHPADCHANGE"}},
        {"wi-fi", 0x450, 0, 7, {"Network:WIFICHANGE=7"}},
        {"hotspot", 0x460, 3, 0, {"Network:MOBILEAPCHANGE=3"}},
        {"wireless event", 0x8B1, 99, 0, {"General:KBDBACKLITCHANGE", "Network:WIRELESSCHANGE"}},
        {"resume", WM_POWERBROADCAST, 18, 0, {"Network:RESCANWIFI"}},
        {"suspend", WM_POWERBROADCAST, 4, 0, {}},
        {"fast boot", 0x4D2, 0, 0, {}},
        {"library mode", 0x52C, 1, 0, {"General:SHIFTORACHANGE", "General:GEN_SILENT_DISABLE"}},
        {"green mode", 0x52C, 2, 0, {"Power:SHIFTORACHANGE", "Power:PM_ECO_Disable"}},
        // The last switch's type is kept.
        {"mode change after green", 0xFFFFFB38, 0, 0, {"Power:SHIFTORACHANGE", "Power:PM_ECO_Disable"}},
        {"other mode", 0x52C, 3, 0, {}},
        {"mode change after another", 0xFFFFFB38, 0, 0, {}},
        {"help", 1500, 0, 0, {}},
    };
    for (const auto& c : cases) {
        log.clear();
        // Called directly with no window and no message loop. The log is compared right after the
        // return, so the whole path to the category models has to run inside this call.
        controller->OnMsg(nullptr, c.message, c.wParam, c.lParam);
        EXPECT_EQ(log, c.pulses) << c.name;
        // Each flag has to be back at 0 once the message is handled. One left at 1 would still be
        // up at the next notification and could be forwarded a second time with an unrelated
        // message.
        for (const char* key : {"LCDBRIGHTNESSCHANGE", "SILENTMODECHANGE", "WIRELESSCHANGE", "KBDBACKLITCHANGE",
                                "SHIFTORACHANGE", "WIFICHANGE", "MOBILEAPCHANGE", "RESCANWIFI", "TOUCHPADCHANGE",
                                "FASTBOOTCHANGE"})
            EXPECT_EQ(dialog.WindowModel().GetValue(key), 0) << c.name << " " << key;
    }
    // Only the flags are pulses. The numbers that came with them stay in the window model, here 7
    // and 3 from the Wi-Fi and hotspot rows, although other messages followed.
    EXPECT_EQ(dialog.WindowModel().GetValue("WIFICHANGEMESSAGE"), 7);
    EXPECT_EQ(dialog.WindowModel().GetValue("MOBILEAPCHANGEMESSAGE"), 3);
}

// While the wireless flag is up, a Wi-Fi flag of the same notification is
// not forwarded: the second chain handles its first key only.
TEST(Hub8ChangeMessages, TheSecondChainForwardsItsFirstRaisedKeyOnly) {
    Model window;
    window.SetValue("SHIFTORACHANGETYPE", 0);
    CViewMain_BaseDlg frame(IDD_MAIN_FRAME, nullptr, &window);
    std::vector<std::string> log;
    Recorder network(frame.CategoryModel(107), "Network");
    network.log_ = &log;
    // The flags are set by hand and sent with one Notify, so the frame meets both at once. The log
    // must then hold the wireless line alone, with no "Network:WIFICHANGE=5" after it.
    window.SetValue("WIRELESSCHANGE", 1);
    window.SetValue("WIFICHANGE", 1);
    window.SetValue("WIFICHANGEMESSAGE", 5);
    window.Notify();
    EXPECT_EQ(log, std::vector<std::string>{"Network:WIRELESSCHANGE"});
}

// Which categories the frame offers: the permission level gates General,
// Boot and Power; the MUI test mode forces every category on.
TEST(Hub8CategoryKeys, PermissionAndTestModeDecideTheMenus) {
    // The second row fixes which condition wins: at level 0 General, Boot and Power stay 0 even
    // with the test mode on, while the other four are 1. The third row shows that level 1 alone
    // turns no category on.
    const struct {
        int privilege, muiTest;
        std::map<std::string, int> menus;
    } cases[] = {
        {1, 1, {{"GENERAL_MENU", 1}, {"BOOT_MENU", 1}, {"POWER_MENU", 1}, {"NETWORK_MENU", 1},
                {"DISPLAY_MENU", 1}, {"SOUND_MENU", 1}, {"INPUT_MENU", 1}}},
        {0, 1, {{"GENERAL_MENU", 0}, {"BOOT_MENU", 0}, {"POWER_MENU", 0}, {"NETWORK_MENU", 1},
                {"DISPLAY_MENU", 1}, {"SOUND_MENU", 1}, {"INPUT_MENU", 1}}},
        // No command module: nothing exists.
        {1, 0, {{"GENERAL_MENU", 0}, {"BOOT_MENU", 0}, {"POWER_MENU", 0}, {"NETWORK_MENU", 0},
                {"DISPLAY_MENU", 0}, {"SOUND_MENU", 0}, {"INPUT_MENU", 0}}},
    };
    for (const auto& c : cases) {
        Model window;
        window.SetValue("PROGRAM_PRIVILIGE", c.privilege);
        // Level and test mode are in the window model before the frame and its controller exist.
        // The menu keys are read back from that same model, not from the category models.
        window.SetValue("MUITEST", c.muiTest);
        CViewMain_BaseDlg frame(IDD_MAIN_FRAME, nullptr, &window);
        frame.GetController()->OnMsg(nullptr, WM_INITDIALOG, 0, 0);
        for (const auto& [key, value] : c.menus)
            EXPECT_EQ(window.GetValue(key), value) << key << " level " << c.privilege << " mui " << c.muiTest;
        // Holds for each row, including the one in which the General category itself is offered.
        EXPECT_EQ(frame.CategoryModel(104).GetValue("SUB_GEN_UAC"), 0);
    }
}

// The page keys each category controller writes from the existence answers
// ("SUB_" keys), the permission level and the MUI test mode.
TEST(Hub8CategoryKeys, PageKeysFollowSupportLevelAndTestMode) {
    using Keys = std::map<std::string, int>;
    enum Kind { kGeneral, kBoot, kPower, kNetwork, kDisplay, kInput };
    // The given keys go into the category model before the controller runs, and the expected ones
    // are read from it afterwards. For pages the test mode beats the level: Boot at level 0 turns
    // two answers of 1 into 0, but with the test mode on two answers of 0 become 1. Network writes
    // its result over the SUB_ keys themselves, so there a hotspot answer of 1 reads 0 afterwards
    // at level 0.
    const struct {
        const char* name;
        Kind kind;
        int privilege, muiTest;
        Keys given;
        Keys expected;
    } cases[] = {
        {"boot, level 1", kBoot, 1, 0, {{"SUB_BOOT_EC", 1}, {"SUB_BOOT_IRST", 0}},
         {{"BOOT_EC", 1}, {"BOOT_IRST", 0}, {"BOOT_HBP", 0}, {"BOOT_SFB", 0}}},
        {"boot, level 0", kBoot, 0, 0, {{"SUB_BOOT_EC", 1}, {"SUB_BOOT_IRST", 1}},
         {{"BOOT_EC", 0}, {"BOOT_IRST", 0}}},
        {"boot, test mode", kBoot, 0, 1, {{"SUB_BOOT_EC", 0}, {"SUB_BOOT_IRST", 0}},
         {{"BOOT_EC", 1}, {"BOOT_IRST", 1}, {"BOOT_HBP", 0}, {"BOOT_SFB", 0}}},
        {"power, level 1", kPower, 1, 0, {{"SUB_PM_ECO", 1}, {"SUB_PM_BLE", 0}, {"SUB_PM_USB", 1}},
         {{"PM_ECO", 1}, {"PM_BLE", 0}, {"PM_USBCHARGE", 1}, {"PM_PM", 0}, {"HASSHIFTORA", 1}}},
        {"power, test mode", kPower, 1, 1, {{"SUB_PM_ECO", 0}, {"SUB_PM_BLE", 0}, {"SUB_PM_USB", 0}},
         {{"PM_ECO", 1}, {"PM_BLE", 1}, {"PM_USBCHARGE", 1}, {"PM_PM", 0}}},
        {"display, level 0", kDisplay, 0, 0, {{"SUB_DP_BRIGHTNESS", 1}, {"SUB_DP_COLOR", 1}},
         {{"DP_BRIGHTNESS", 0}, {"DP_COLOR", 1}, {"DP_DPI", 0}, {"DP_MULTIDISPLAY", 0}}},
        {"display, test mode", kDisplay, 0, 1, {{"SUB_DP_BRIGHTNESS", 0}, {"SUB_DP_COLOR", 0}},
         {{"DP_BRIGHTNESS", 1}, {"DP_COLOR", 1}, {"DP_DPI", 0}, {"DP_MULTIDISPLAY", 0}}},
        {"input, level 0", kInput, 0, 0, {{"SUB_IN_TOUCHPAD", 1}, {"SUB_IN_TOUCHSCREEN", 1}},
         {{"IN_TOUCHPAD", 1}, {"IN_TOUCHSCREEN", 1}, {"IN_KPEN", 0}}},
        {"hotspot, level 0", kNetwork, 0, 0,
         {{"SUB_NET_WIFI", 1}, {"SUB_NET_WIRELESS", 0}, {"SUB_NET_WIRED", 1}, {"SUB_NET_MOBILEAP", 1}},
         {{"SUB_NET_WIFI", 1}, {"SUB_NET_WIRELESS", 0}, {"SUB_NET_WIRED", 1}, {"SUB_NET_MOBILEAP", 0},
          {"BT_EXIST", 0}, {"3G_EXIST", 0}}},
        {"network, test mode", kNetwork, 0, 1,
         {{"SUB_NET_WIFI", 0}, {"SUB_NET_WIRELESS", 0}, {"SUB_NET_WIRED", 0}, {"SUB_NET_MOBILEAP", 0}},
         {{"SUB_NET_WIFI", 1}, {"SUB_NET_WIRELESS", 1}, {"SUB_NET_WIRED", 1}, {"SUB_NET_MOBILEAP", 1},
          {"BT_EXIST", 1}, {"3G_EXIST", 1}}},
        {"general, test mode", kGeneral, 1, 1, {{"SUB_GEN_UAC", 0}, {"SUB_GEN_KBD", 0}},
         {{"SUB_GEN_UAC", 0}, {"SUB_GEN_KBD", 1}, {"SUB_GEN_SILENT", 1}, {"SUB_GEN_MAX", 1},
          {"SUB_GEN_DOCKCHIME", 1}, {"HASSHIFTORA", 1}}},
    };
    for (const auto& c : cases) {
        // Fresh models for each row, so no key survives from the row before. They are declared
        // ahead of the page and the controller, which point to them and are destroyed first.
        Model window, category;
        window.SetValue("PROGRAM_PRIVILIGE", c.privilege);
        window.SetValue("MUITEST", c.muiTest);
        // Lives in the window model. The Power and General rows look for its effect as HASSHIFTORA
        // in the category model.
        window.SetValue("SHIFTORA_INSTALLED", 1);
        for (const auto& [key, value] : c.given) category.SetValue(key, value);
        PageView page(&category);
        std::unique_ptr<Controller> controller;
        UINT message = WM_INITDIALOG;
        switch (c.kind) {
            case kGeneral: controller = std::make_unique<Controller_Contents_General>(&page, &window); break;
            case kBoot: controller = std::make_unique<Controller_Contents_Boot>(&page, &window); break;
            case kPower: controller = std::make_unique<Controller_Contents_Power>(&page, &window); break;
            case kNetwork:
                controller = std::make_unique<Controller_Contents_Network>(&page, &window);
                // Its keys come on its own message; 272 changes nothing.
                controller->OnMsg(nullptr, WM_INITDIALOG, 0, 0);
                // Only the return value counts: false means that the key has not been written yet.
                // The temporary int merely gives getValue something to refer to and lives until
                // the end of the statement.
                EXPECT_FALSE(category.getValue("BT_EXIST", *std::make_unique<int>().get())) << c.name;
                message = 100007;
                break;
            case kDisplay: controller = std::make_unique<Controller_Contents_Display>(&page, &window); break;
            case kInput: controller = std::make_unique<Controller_Contents_Input>(&page, &window); break;
        }
        controller->OnMsg(nullptr, message, 0, 0);
        // Compares the listed keys only. A row that leaves a key out, as "boot, level 0" does with
        // BOOT_HBP, says nothing about it.
        for (const auto& [key, value] : c.expected) EXPECT_EQ(category.GetValue(key), value) << c.name << " " << key;
    }
}

}  // namespace

namespace {

// A settings dialog that reports its end.
class CountedDlg : public SettingsHub2Dlg {
public:
    // The counter belongs to the test and must outlive the dialog, since the destructor writes
    // through this pointer.
    explicit CountedDlg(int* deleted) : deleted_(deleted) {}
    ~CountedDlg() override { ++*deleted_; }

private:
    int* deleted_;
};

// The dialog object goes once its window is gone, whether the close
// request destroyed the window from inside the dialog's own message or the
// window was destroyed from outside; the module forgets it either way.
TEST(Hub8MainDialog, TheObjectIsDeletedOnceItsWindowIsGone) {
    for (bool closeBox : {true, false}) {
        int deleted = 0;
        // A plain new without a matching delete: the object is deleted when its window goes.
        // Holding it in a smart pointer or on the stack would destroy it twice.
        auto* dialog = new CountedDlg(&deleted);
        SetTestSettingsDlg(dialog);
        // No engine here: no category, so Create fails and leaves the
        // hidden window for the module to remove.
        EXPECT_FALSE(dialog->Create(IDD_SETTINGSHUB2, nullptr));
        // Kept in a local because the dialog object is gone after the close. From then on the
        // checks use this handle and the counter, not the dialog pointer.
        HWND hwnd = dialog->GetSafeHwnd();
        ASSERT_TRUE(::IsWindow(hwnd));
        EXPECT_NE(::GetClassLongPtrW(hwnd, GCLP_HICON), 0) << "the class's large icon";
        if (closeBox) {
            ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
        } else {
            // The module is told to drop the dialog first, so in this branch the deletion has to
            // come about without the module holding it.
            SetTestSettingsDlg(nullptr);
            ::DestroyWindow(hwnd);
        }
        // Exactly one: 0 would mean that the object outlived its window, 2 that two paths both
        // deleted it. Both ways of closing are synchronous calls, so no message loop has to run
        // before this check.
        EXPECT_EQ(deleted, 1) << (closeBox ? "close box" : "from outside");
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_EQ(CurrentSettingsDlg(), nullptr);
    }
}

}  // namespace
