/*
 * Turns the wired-network commands into calls on the shared wrappers and library entry points.
 * Constructors declare parameters and results, whose order fixes the indices that the Run methods
 * use. Add, modify and the address check build their records through the same helpers, which
 * refuse text that does not fit before the library sees it. GetInformaion, OnDHCP and OnStatic
 * write the static flag that the profile list later prints.
 */
#include <ovelcmd/network/wired_network_commands.h>

#include <ovelcmd/network/wired_network.h>

#include <ovelcmd/engine/params.h>
#include <ovelcmd/ovelcmd.h>

#include <string>

namespace {

using namespace ovel::wired;
using ovelcmd::ReadField;
using ovelcmd::WriteField;

// The five take consecutive indices after whatever was declared before, which is why the callers
// give BuildStaticSetting a first of 0, 1 or 2. Changing the order here would put addresses into
// the wrong fields.
void DeclareAddressParams(Command& command) {
    for (const char* name : {"IPAddress", "SubnetMask", "Gateway", "PrimaryDNS", "AlternateDNS"})
        command.AddParam(name, OVELCMD_TYPE_STRING, L"");
}

// A cleared static setting with the five address parameters from `first`
// on. Returns -1 when all fit, else the code of the first field that does
// not (the library's error parts: 0 address, 1 gateway, 2 subnet, 3 and 4
// the DNS servers).
int BuildStaticSetting(const Command& command, int first, IPInfoStr& setting) {
    // Clears first, so that no field is left undefined when one is refused and the rest are
    // skipped. Fields are tried in parameter order, so with both mask and gateway too long the
    // answer is 2, for the mask.
    setting.Clear();
    (void)WriteField(setting.DHCPEnabled, L"no");
    if (!WriteField(setting.IPAddress, ovelcmd::TextParam(command, first))) return 0;
    if (!WriteField(setting.SubnetMask, ovelcmd::TextParam(command, first + 1))) return 2;
    if (!WriteField(setting.Gateway, ovelcmd::TextParam(command, first + 2))) return 1;
    if (!WriteField(setting.PrimaryDNS, ovelcmd::TextParam(command, first + 3))) return 3;
    if (!WriteField(setting.AlternateDNS, ovelcmd::TextParam(command, first + 4))) return 4;
    return -1;
}

// The record that add and modify hand the library, into a cleared
// `profile`; false when the name or an address does not fit, or the name
// could not be listed.
bool BuildProfile(const Command& command, int key, int firstAddress, ProfileStr& profile) {
    profile.ProfileKey = key;
    profile.Reserved = 0;
    const std::wstring name = ovelcmd::TextParam(command, 0);
    // The name is checked before any address. The key comes from the caller: add passes 0, modify
    // the key of the profile to change.
    if (!ovelcmd::NameFitsProfileList(name) || !WriteField(profile.ProfileName, name)) return false;
    return BuildStaticSetting(command, firstAddress, profile.IPInfo) == -1;
}

}  // namespace

std::wstring ovelcmd::FormatWiredProfileList(const std::vector<WiredProfileRecord>& records) {
    std::wstring text;
    for (const WiredProfileRecord& record : records) {
        const ProfileStr& p = *record.profile;
        const IPInfoStr& ip = p.IPInfo;
        text += std::to_wstring(p.ProfileKey) + L"/" + ReadField(p.ProfileName) + L"/" + ReadField(ip.IPAddress) +
                L"/" + std::to_wstring(record.CurrentUse) + L"/" + std::to_wstring(record.Activated) + L"/" +
                ReadField(ip.DHCPEnabled) + L"/" + ReadField(ip.SubnetMask) + L"/" + ReadField(ip.Gateway) + L"/" +
                ReadField(ip.PrimaryDNS) + L"/" + ReadField(ip.AlternateDNS) + L"|";
    }
    return text;
}

CmdWiredNetwork::GetStatus::GetStatus() {
    SetDesc(L"Get Wired Network Status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 0.Can Use Wired Network , others : Not support");
}
// Asks the library again on each push, so the answer and the shared adapter state follow what it
// reports now.
void CmdWiredNetwork::GetStatus::Run() { SetResult(0, ovelcmd::RefreshWiredAdapter()); }

CmdWiredNetwork::GetInformaion::GetInformaion() {
    SetDesc(L"Get Wired Network configuration");
    AddResult("GETSTATIC", OVELCMD_TYPE_VALUE, L"IP configuration : 0.DHCP 1.Static");
    AddResult("GETPROFILESTATUS", OVELCMD_TYPE_VALUE, L"Profile Status : 0.Not Set 1. Set");
}
void CmdWiredNetwork::GetInformaion::Run() {
    // Without the library the adapter reads as on DHCP.
    auto current_of = ovelcmd::WiredEntry<DllRetrieveCurrentProfileFn>("DllRetrieveCurrentProfile");
    // 0 stands for DHCP, -1 for a static address without a profile, and other values for a profile
    // key. A current of 2 thus gives 1 and 1, -1 gives 1 and 0, and 0 gives 0 and 0.
    const int current = current_of ? current_of() : 0;
    const int is_static = current != 0 ? 1 : 0;
    const int profile_set = current != 0 && current != -1 ? 1 : 0;
    SetResult(0, is_static);
    SetResult(1, profile_set);
    // Kept for RetrieveProfileRecords, which copies it into every record as Activated.
    ovelcmd::WiredNetwork().staticIpFlag = is_static;
}

CmdWiredNetwork::GetProfileList::GetProfileList() {
    SetDesc(L"Get Profile List");
    AddResult("GETPROFILELIST", OVELCMD_TYPE_STRING,
              L"Profile List Id | ProfileKey/ProfileName/IPAddress/Current Use/Acivated");
}
void CmdWiredNetwork::GetProfileList::Run() {
    SetResult(0, ovelcmd::FormatWiredProfileList(ovelcmd::RetrieveProfileRecords()));
}

CmdWiredNetwork::GetCurrentIPInfo::GetCurrentIPInfo() {
    SetDesc(L"Get Current IP information");
    for (const char* name : {"DHCPEnabled", "IPAddress", "SubnetMask", "Gateway", "PrimaryDNS", "AlternateDNS"})
        AddResult(name, OVELCMD_TYPE_STRING, L"");
}
void CmdWiredNetwork::GetCurrentIPInfo::Run() {
    // A failed read gives a cleared setting, so all six results come back as empty text.
    const IPInfoStr s = ovelcmd::GetCurrentIPSetting();
    SetResult(0, ReadField(s.DHCPEnabled));
    SetResult(1, ReadField(s.IPAddress));
    SetResult(2, ReadField(s.SubnetMask));
    SetResult(3, ReadField(s.Gateway));
    SetResult(4, ReadField(s.PrimaryDNS));
    SetResult(5, ReadField(s.AlternateDNS));
}

CmdWiredNetwork::GetProfileNameValid::GetProfileNameValid() {
    SetDesc(L"Check Profile name is valid");
    AddParam("PROFILENAME", OVELCMD_TYPE_STRING, L"Profile Name");
    AddParam("PROFILEKEY", OVELCMD_TYPE_VALUE, L"Profile Key");
    AddResult("ISVAILD", OVELCMD_TYPE_VALUE, L"Is valid 0.Not Valid 1.Valid");
}
void CmdWiredNetwork::GetProfileNameValid::Run() {
    SetResult(0, ovelcmd::IsProfileNameValid(ovelcmd::RequiredParam(*this, 1), ovelcmd::TextParam(*this, 0)));
}

CmdWiredNetwork::GetIPSettingValid::GetIPSettingValid() {
    SetDesc(L"Validation check of Profile IP");
    DeclareAddressParams(*this);
    AddResult("ISVALID", OVELCMD_TYPE_VALUE, L"Validation 0.Not Valid 1.Valid");
    AddResult("ERRORCODE", OVELCMD_TYPE_VALUE,
              L"Error Code 0.Wrong IP 1.Wrong GateWay 2.Wrong Subnet 3.Wrong DNS(1). 4.Wrong DNS(2) 5.Wrong "
              L"SubnetMask");
}
void CmdWiredNetwork::GetIPSettingValid::Run() {
    IPInfoStr setting;
    int code = BuildStaticSetting(*this, 0, setting);
    int valid = 0;
    // The library is asked only if all fields fit; otherwise code already names the field. When it
    // accepts the setting, code stays -1.
    if (code == -1) valid = ovelcmd::IsIPSettingValid(setting, code);
    SetResult(0, valid);
    SetResult(1, code);
}

CmdWiredNetwork::OnDeleteProfile::OnDeleteProfile() {
    SetDesc(L"Delete Profile");
    AddParam("DELETEPROFILE", OVELCMD_TYPE_STRING, L"Profile Name");
}
void CmdWiredNetwork::OnDeleteProfile::Run() {
    const std::wstring name = ovelcmd::TextParam(*this, 0);
    if (name.empty()) return;
    auto remove = ovelcmd::WiredEntry<DllDeleteProfileFn>("DllDeleteProfile");
    if (!remove) return;
    // A name without a match is passed over silently, as the command has no result.
    if (ProfileStr* profile = ovelcmd::FindProfileByName(name)) remove(profile);
}

CmdWiredNetwork::OnAddProfile::OnAddProfile() {
    SetDesc(L"Add Profile");
    AddParam("PROFILENAME", OVELCMD_TYPE_STRING, L"");
    DeclareAddressParams(*this);
    AddResult("GETRESULE", OVELCMD_TYPE_VALUE, L"Result -1.failed 0.Success");
}
void CmdWiredNetwork::OnAddProfile::Run() {
    // The braces zero the record, which BuildProfile expects.
    ProfileStr profile{};
    auto add = ovelcmd::WiredEntry<DllAddNewProfileFn>("DllAddNewProfile");
    if (!add || !BuildProfile(*this, 0, 1, profile)) {
        SetResult(0, -1);
        return;
    }
    // Every value other than -1 counts as success and is reported as 0.
    SetResult(0, add(&profile) == -1 ? -1 : 0);
}

CmdWiredNetwork::OnModifyProfile::OnModifyProfile() {
    SetDesc(L"Change Profile");
    AddParam("PROFILENAME", OVELCMD_TYPE_STRING, L"");
    AddParam("PROFILEKEY", OVELCMD_TYPE_VALUE, L"");
    DeclareAddressParams(*this);
    AddResult("GETRESULE", OVELCMD_TYPE_VALUE, L"Result -1.Failed 0.Success");
}
void CmdWiredNetwork::OnModifyProfile::Run() {
    ProfileStr profile{};
    auto modify = ovelcmd::WiredEntry<DllModifyProfileFn>("DllModifyProfile");
    // The key selects the profile and the name is stored anew, so key 2 with the name Lab2 renames
    // Lab. Without the entry point the key is not even read.
    if (!modify || !BuildProfile(*this, ovelcmd::RequiredParam(*this, 1), 2, profile)) {
        SetResult(0, -1);
        return;
    }
    SetResult(0, modify(&profile));
}

CmdWiredNetwork::OnDHCP::OnDHCP() {
    SetDesc(L"Set DHCP");
    AddResult("SETRESULT", OVELCMD_TYPE_VALUE, L"Result: 0.Failed 1.Succeed");
}
void CmdWiredNetwork::OnDHCP::Run() {
    auto set_dhcp = ovelcmd::WiredEntry<DllSetAsDHCPFn>("DllSetAsDHCP");
    const int result = set_dhcp ? set_dhcp() : -1;
    // The flag follows only a change that succeeded; after a failure the list keeps showing the
    // earlier state.
    if (result == 0) ovelcmd::WiredNetwork().staticIpFlag = 0;
    SetResult(0, result);
}

CmdWiredNetwork::OnStatic::OnStatic() {
    SetDesc(L"Set Static IP");
    AddParam("PROFILENAME", OVELCMD_TYPE_STRING, L"Profile Name");
    AddResult("SETRESULT", OVELCMD_TYPE_VALUE, L"Result 결과값 : 0.Failed 1.Succedded");
}
void CmdWiredNetwork::OnStatic::Run() {
    const std::wstring name = ovelcmd::TextParam(*this, 0);
    auto apply = ovelcmd::WiredEntry<DllApplyProfileFn>("DllApplyProfile");
    // An empty name, a missing entry point and an unknown name all end in null, and so in -1
    // without a call to apply.
    ProfileStr* profile = name.empty() || !apply ? nullptr : ovelcmd::FindProfileByName(name);
    if (!profile) {
        SetResult(0, -1);
        return;
    }
    const int result = apply(profile);
    if (result == 0) ovelcmd::WiredNetwork().staticIpFlag = 1;
    SetResult(0, result);
}
