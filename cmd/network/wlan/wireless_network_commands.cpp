/*
 * Defines the Wi-Fi commands that programs look up by name and push to the engine. Constructors
 * declare parameters and results, and the order of those declarations fixes the indexes that Run
 * reads and writes. Run converts the parameters, calls the functions of the wireless module and
 * stores their answer as a result; where a command declares no result, a failure stays unseen by
 * the caller. SetNotify goes the other way: the engine fills its results and pushes it to announce
 * an event.
 */
#include <ovelcmd/network/wireless_network_commands.h>

#include <ovelcmd/network/wireless_network.h>
#include <ovelcmd/network/wlan_profile.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/params.h>
#include <ovelcmd/ovelcmd.h>

#include <ovel/text.h>

#include <hwfeat/HwFeat.h>

#include <string>

namespace {

// Shared by both connect commands. The order gives the indexes 0 to 4 that ConnectArguments reads,
// so the two must change together.
void DeclareConnectParams(Command& command) {
    command.AddParam("SSID", OVELCMD_TYPE_STRING, L"SSID");
    command.AddParam("ADHOC", OVELCMD_TYPE_VALUE, L"ADHOC");
    command.AddParam("DOT11AUTHALGORITHM", OVELCMD_TYPE_VALUE, L"AuthAlgorithm");
    command.AddParam("DOT11CHIPERALGORITHM", OVELCMD_TYPE_VALUE, L"CipherAlgorithm ");
    command.AddParam("PASSWORD", OVELCMD_TYPE_STRING, L"Password");
    command.AddResult("RESULT", OVELCMD_TYPE_VALUE, L"Result");
}

// The key is cleared from this copy once the connection was asked for.
struct ConnectArguments {
    std::wstring ssid;
    int adhoc;
    int auth;
    int cipher;
    std::wstring key;

    // The numbers are required parameters and the two texts are taken as ANSI text; the indexes
    // follow DeclareConnectParams.
    explicit ConnectArguments(const Command& c)
        : ssid(ovelcmd::AnsiTextParam(c, 0)),
          adhoc(ovelcmd::RequiredParam(c, 1)),
          auth(ovelcmd::RequiredParam(c, 2)),
          cipher(ovelcmd::RequiredParam(c, 3)),
          key(ovelcmd::AnsiTextParam(c, 4)) {}
    // As a destructor it also runs when the connection throws, so the key is overwritten on that
    // path too.
    ~ConnectArguments() { ::SecureZeroMemory(key.data(), key.size() * sizeof(wchar_t)); }
    // A copy would put the key in a second buffer, so copying is ruled out.
    ConnectArguments(const ConnectArguments&) = delete;
    ConnectArguments& operator=(const ConnectArguments&) = delete;
};

}  // namespace

// Picks the switch function by the same version test as GetWirelessLanStatus uses for its query.
// The switch's result is not looked at: the choice is remembered in the module and in Status_WIFI
// as asked, and RestoreWifiState later goes by that stored value.
void ovelcmd::SwitchWirelessLan(int on) {
    if (OsVersionCode() >= 9) SetWirelessLanEnable_WINAPI(on);
    else SetWirelessLanEnable(on);
    WirelessNetwork().WifiState = on;
    WriteWifiStatus(on);
}

CmdWirelessNetwork::GetStatus::GetStatus() {
    SetDesc(L"Get WirelessNetwork status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"status : 1. Enable 0. Disable 2. Not support");
}
void CmdWirelessNetwork::GetStatus::Run() {
    // GetWirelessLanStatus installs the handler only after a successful query; this call does so
    // even when the query fails.
    ovelcmd::WirelessNetwork().InstallHandler();
    SetResult(0, ovelcmd::GetWirelessLanStatus());
}

CmdWirelessNetwork::OnEnable::OnEnable() { SetDesc(L"Enable WirelessNetwork"); }
void CmdWirelessNetwork::OnEnable::Run() { ovelcmd::SwitchWirelessLan(1); }

CmdWirelessNetwork::OnDisable::OnDisable() { SetDesc(L"Disable WirelessNetwork"); }
void CmdWirelessNetwork::OnDisable::Run() { ovelcmd::SwitchWirelessLan(0); }

CmdWirelessNetwork::OnConnect::OnConnect() {
    SetDesc(L"Connect WIFI with profile");
    DeclareConnectParams(*this);
}
// Stores the profile under the SSID's name as part of connecting. The arguments live until the
// result is set and are then wiped.
void CmdWirelessNetwork::OnConnect::Run() {
    ConnectArguments a(*this);
    SetResult(0, static_cast<int>(ovelcmd::ConnectWifiWithProfile(a.ssid, a.adhoc, a.auth, a.cipher, a.key)));
}

CmdWirelessNetwork::OnReConnect::OnReConnect() {
    SetDesc(L"Connect WIFI with not profile");
    DeclareConnectParams(*this);
}
// Takes the same arguments as OnConnect but connects with a temporary profile. The profile stays
// in the module's memory, for SaveTempProfile to store if the user wants to keep it.
void CmdWirelessNetwork::OnReConnect::Run() {
    ConnectArguments a(*this);
    SetResult(0, static_cast<int>(ovelcmd::ConnectWifiWithoutProfile(a.ssid, a.adhoc, a.auth, a.cipher, a.key)));
}

CmdWirelessNetwork::OnDisConnect::OnDisConnect() { SetDesc(L"Disconnect WIFI connection"); }
void CmdWirelessNetwork::OnDisConnect::Run() {
    ovelcmd::WlanDevice* device = ovelcmd::WirelessNetwork().CurrentDevice();
    // The command declares no result, so a missing interface or a WLAN service that cannot be
    // opened just ends it.
    if (!device) return;
    HANDLE client = nullptr;
    // Uses a client handle of its own for this one request and closes it below. The end of the
    // connection is announced separately, by a SetNotify with source 16 and code 10.
    if (ovelcmd::OpenWlanClientHandle(client) != ERROR_SUCCESS) return;
    ::WlanDisconnect(client, &device->InterfaceGuid(), nullptr);
    ::WlanCloseHandle(client, nullptr);
}

CmdWirelessNetwork::GetWIFIList::GetWIFIList() {
    SetDesc(L"get WIFI AP List");
    AddResult("GETPROFILELIST", OVELCMD_TYPE_STRING,
              L"List ID |  SignalQuality/SSID/ProfileName/BssType/DefaultAuthAlgorithm/DefaultCipherAlgorithm/Using");
}
// Without an interface or visible networks the result is an empty text. Otherwise the network in
// use comes first and the rest follow by falling signal.
void CmdWirelessNetwork::GetWIFIList::Run() { SetResult(0, ovelcmd::FormatWifiList(ovelcmd::BuildWifiList())); }

CmdWirelessNetwork::DeleteWIFIProfile::DeleteWIFIProfile() {
    SetDesc(L"Delete Wifi Profile if SSID is same");
    AddParam("SSID", OVELCMD_TYPE_STRING, L"");
}
// The SSID is used as the profile's name, which is how the connect commands store it. The
// service's answer is dropped, so deleting an unknown profile looks the same to the caller.
void CmdWirelessNetwork::DeleteWIFIProfile::Run() {
    ovelcmd::WlanDevice* device = ovelcmd::WirelessNetwork().CurrentDevice();
    if (!device) return;
    (void)ovelcmd::DeleteWlanProfile(ovelcmd::AnsiTextParam(*this, 0), device->InterfaceGuid());
}

CmdWirelessNetwork::SaveTempProfile::SaveTempProfile() {
    SetDesc(L"Save profile that was previously tryed to connect");
    AddParam("SSID", OVELCMD_TYPE_STRING, L"");
}
// Meant to follow OnReConnect, whose profile text the module still holds. The first save uses that
// text up.
void CmdWirelessNetwork::SaveTempProfile::Run() { ovelcmd::SaveTempWifiProfile(ovelcmd::AnsiTextParam(*this, 0)); }

CmdWirelessNetwork::GetDeviceGUID::GetDeviceGUID() {
    SetDesc(L"Get Wireless Device GUID");
    AddResult("GUID", OVELCMD_TYPE_STRING, L"");
}
// Braced GUID text, or an empty one when there is no interface.
void CmdWirelessNetwork::GetDeviceGUID::Run() { SetResult(0, ovel::NarrowAnsi(ovelcmd::GetWlanDeviceGuid())); }

CmdWirelessNetwork::GetCheckStatusKeepWifi::GetCheckStatusKeepWifi() {
    SetDesc(L"Get whether Wifi maitain status checkbox is checked");
    AddResult("GetCheckStatusKeepWifi", OVELCMD_TYPE_VALUE, L"Value: 0. Unchecked 1. Checked.");
}
void CmdWirelessNetwork::GetCheckStatusKeepWifi::Run() { SetResult(0, ovelcmd::ReadWifiKeepStatus()); }

CmdWirelessNetwork::SetCheckStatusKeepWifi::SetCheckStatusKeepWifi() {
    SetDesc(L"Set checkbox status to maintain Wifi status.");
    AddParam("CHECKSTATUS", OVELCMD_TYPE_VALUE, L"1. Checked 0. Unchecked.");
}
// The number is stored as given, without a check of its range. RestoreWifiState reacts to 1 alone.
void CmdWirelessNetwork::SetCheckStatusKeepWifi::Run() {
    ovelcmd::WriteWifiKeepStatus(ovelcmd::RequiredParam(*this, 0));
}

CmdWirelessNetwork::GetProfileInfoFromSSID::GetProfileInfoFromSSID() {
    SetDesc(L"Get Wifi Profile Info. ");
    AddParam("SSID", OVELCMD_TYPE_STRING, L"");
    AddParam("ConnectType", OVELCMD_TYPE_VALUE, L"");
    AddParam("AuthType", OVELCMD_TYPE_VALUE, L"");
    AddParam("CipherType", OVELCMD_TYPE_VALUE, L"");
    AddResult("HASPROFILE", OVELCMD_TYPE_VALUE, L"1. has 0. has not.");
    AddResult("HASSAMESSID", OVELCMD_TYPE_VALUE, L"1. has 0. has not");
}
void CmdWirelessNetwork::GetProfileInfoFromSSID::Run() {
    // Read once, because both answers are about the same SSID.
    const std::wstring ssid = ovelcmd::AnsiTextParam(*this, 0);
    // The two results answer different questions. For a profile stored with auth 4, a query with
    // auth 7 gives 0 here and 1 below: the SSID is known, but not with that security.
    SetResult(0, ovelcmd::GetWifiProfileInfo(ssid, ovelcmd::RequiredParam(*this, 1), ovelcmd::RequiredParam(*this, 2),
                                             ovelcmd::RequiredParam(*this, 3)));
    SetResult(1, ovelcmd::FindWifiProfileBySsid(ssid) ? 1 : 0);
}

// PushSetNotify fills these by index 0 to 4, so a result added or moved here has to be changed
// there as well.
CmdWirelessNetwork::SetNotify::SetNotify() {
    SetDesc(L"Set Wifi notify data. ");
    AddResult("Source", OVELCMD_TYPE_VALUE, L"");
    AddResult("Code", OVELCMD_TYPE_VALUE, L"");
    AddResult("ConnectionMode", OVELCMD_TYPE_VALUE, L"");
    AddResult("SSID", OVELCMD_TYPE_STRING, L"");
    AddResult("DevGUID", OVELCMD_TYPE_STRING, L"");
}
// The engine fills and pushes it for each Wi-Fi event; the push itself is
// the event.
void CmdWirelessNetwork::SetNotify::Run() {}
