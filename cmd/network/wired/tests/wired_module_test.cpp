// The wired-network module and the CmdWiredNetwork commands in this process,
// over a scripted wired-network library that this test program exports
// itself; and the record operations the engine DLL exports.
#include <ovelcmd/network/wired_network.h>
#include <ovelcmd/network/wired_network_commands.h>

#include <ovel/module_path.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

using namespace ovelcmd;

namespace {

// ---- The scripted library ----------------------------------------------------

struct Script {
    // DllRetrieveAllProfiles returns this number, and DllGetProfileByIndex uses it as its bound.
    // Zero or a negative number stands for no usable list.
    int count = 0;
    int current = 0;
    // SetProfiles does not check this size, so a test can script at most four profiles.
    ProfileStr profiles[4];
    // Answers of DllIsIPSettingValid, DllGetErrorPart and DllIsSubnetMaskValid. For the first, 0
    // means valid; for the mask, 0 means invalid, hence the default of 1.
    int general = 0, part = 0, mask = 1;
    int curIpResult = 0;
    IPInfoStr curIp{};
    int nameAnswer = 0;
    int addResult = 0, modifyResult = 0, dhcpResult = 0, applyResult = 0;
    // Names in call order. The plain getters, DllGetErrorPart and DllRetrieveCurIPSetting leave no
    // entry, so an exact comparison of this list says nothing about them.
    std::vector<std::string> calls;
    // A copy of the last record a command handed over. The IP check replaces only the IPInfo part;
    // add and modify replace the whole record.
    ProfileStr passed{};
};
// The exported functions take no context argument, so they share this one object with the tests.
// Its address also serves to find this program's folder.
Script g;

struct ProfileSpec {
    ProfileSpec(int k, std::wstring n, std::wstring a = L"") : key(k), name(std::move(n)), address(std::move(a)) {}
    int key;
    std::wstring name;
    std::wstring address;
};

// The record is emptied first, so nothing from an earlier profile shows through. A text too long
// for its field would leave that field empty.
void Fill(ProfileStr& p, const ProfileSpec& spec) {
    p = ProfileStr{};
    p.ProfileKey = spec.key;
    (void)WriteField(p.ProfileName, spec.name);
    (void)WriteField(p.IPInfo.DHCPEnabled, L"no");
    (void)WriteField(p.IPInfo.IPAddress, spec.address);
}

// Compares whole entries, so for delete and apply the profile key belongs in the name, as in
// "DllApplyProfile 4".
bool Called(const std::string& name) {
    for (const std::string& c : g.calls)
        if (c == name) return true;
    return false;
}

}  // namespace

extern "C" {
// C linkage keeps the export name plain, which lets WiredEntry find it with GetProcAddress in this
// program's own module. The comma expression records the call, then yields the result.
__declspec(dllexport) int __cdecl DllInitMembers() { return g.calls.push_back("DllInitMembers"), 0; }
__declspec(dllexport) int __cdecl DllRetrieveWiredAdapter() { return g.calls.push_back("DllRetrieveWiredAdapter"), 0; }
__declspec(dllexport) AdapterInfoStr* __cdecl DllGetWiredAdapter() {
    static AdapterInfoStr adapter;
    return &adapter;
}
__declspec(dllexport) int __cdecl DllRetrieveAllProfiles() { return g.calls.push_back("DllRetrieveAllProfiles"), g.count; }
__declspec(dllexport) int __cdecl DllRetrieveCurrentProfile() {
    return g.calls.push_back("DllRetrieveCurrentProfile"), g.current;
}
__declspec(dllexport) ProfileStr* __cdecl DllGetProfileByIndex(int index) {
    g.calls.push_back("DllGetProfileByIndex");
    // Null outside 0 to count - 1, so a caller that walks too far gets no stale record from the
    // array.
    return index >= 0 && index < g.count ? &g.profiles[index] : nullptr;
}
__declspec(dllexport) int __cdecl DllRetrieveCurIPSetting() { return g.curIpResult; }
__declspec(dllexport) IPInfoStr* __cdecl DllGetCurIPSetting() { return &g.curIp; }
__declspec(dllexport) int __cdecl DllIsProfileNameValid(const wchar_t*, int) {
    return g.calls.push_back("DllIsProfileNameValid"), g.nameAnswer;
}
__declspec(dllexport) int __cdecl DllIsIPSettingValid(IPInfoStr* s) {
    // Copied before answering, so a test can look at the record the command built even when the
    // scripted answer is a refusal.
    g.passed.IPInfo = *s;
    return g.calls.push_back("DllIsIPSettingValid"), g.general;
}
__declspec(dllexport) int __cdecl DllGetErrorPart() { return g.part; }
__declspec(dllexport) int __cdecl DllIsSubnetMaskValid(IPInfoStr*) {
    return g.calls.push_back("DllIsSubnetMaskValid"), g.mask;
}
__declspec(dllexport) int __cdecl DllDeleteProfile(ProfileStr* p) {
    // The key goes into the entry, which lets a test tell which profile was chosen and not merely
    // that a delete took place.
    g.calls.push_back("DllDeleteProfile " + std::to_string(p->ProfileKey));
    return 0;
}
__declspec(dllexport) int __cdecl DllAddNewProfile(ProfileStr* p) {
    g.passed = *p;
    return g.calls.push_back("DllAddNewProfile"), g.addResult;
}
__declspec(dllexport) int __cdecl DllModifyProfile(ProfileStr* p) {
    g.passed = *p;
    return g.calls.push_back("DllModifyProfile"), g.modifyResult;
}
__declspec(dllexport) int __cdecl DllSetAsDHCP() { return g.calls.push_back("DllSetAsDHCP"), g.dhcpResult; }
__declspec(dllexport) int __cdecl DllApplyProfile(ProfileStr* p) {
    g.calls.push_back("DllApplyProfile " + std::to_string(p->ProfileKey));
    return g.applyResult;
}
}

namespace {

// Points the module at this program's own exports instead of a loaded library, without going
// through InitWiredNetwork.
class WiredModule : public testing::Test {
protected:
    void SetUp() override {
        g = Script{};
        WiredNetwork().library = ::GetModuleHandleW(nullptr);
        // The flag lives in the module, not in the script, so resetting g does not cover it.
        WiredNetwork().staticIpFlag = 0;
    }
    // Only cleared, not freed: GetModuleHandleW took no reference. The binding test, which uses no
    // fixture, also needs to start without a library.
    void TearDown() override { WiredNetwork().library = nullptr; }

    static void SetProfiles(const std::vector<ProfileSpec>& profiles) {
        // Later changes to a profile have to come after this call, because Fill empties the
        // record.
        for (size_t i = 0; i < profiles.size(); ++i) Fill(g.profiles[i], profiles[i]);
        g.count = static_cast<int>(profiles.size());
    }
};

// Parameters in order; a number stands for a VALUE parameter.
using Param = std::variant<std::wstring, int>;

template <typename C>
struct Ran {
    // Constructing a Ran sets the parameters and runs the command at once. The script therefore
    // has to be ready beforehand, and the results are read from the finished command.
    C command;
    explicit Ran(std::vector<Param> params = {}) {
        for (size_t i = 0; i < params.size(); ++i) {
            // The alternative held by the variant picks the SetParam overload, text or number; its
            // place in the list is the parameter index.
            if (auto* text = std::get_if<std::wstring>(&params[i])) command.SetParam(static_cast<int>(i), *text);
            else command.SetParam(static_cast<int>(i), std::get<int>(params[i]));
        }
        command.Run();
    }
    int Value(int index) {
        int v = 0;
        command.GetResult(index, v);
        return v;
    }
    std::wstring Text(int index) {
        std::wstring v;
        command.GetResult(index, v);
        return v;
    }
};

// Member functions take `this` as their first argument.
#if defined(__i386__)
#define OVEL_MEMBER_CALL __thiscall
#else
#define OVEL_MEMBER_CALL
#endif

// The address fields hold 50 characters including the NUL, so 49 is the longest text that fits and
// 50 the shortest that does not.
const std::wstring k49(49, L'4');
const std::wstring k50(50, L'5');

}  // namespace

TEST(WiredRecords, ClearAndAssignmentsCoverEveryByteThroughTheEngineExports) {
    // The engine DLL has to stand in the same folder as this test program.
    HMODULE engine = ::LoadLibraryW((ovel::ModuleFolderOf(&g) + L"OvelSettingsCmd.dll").c_str());
    ASSERT_NE(engine, nullptr);
    auto find = [&](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(engine, name)); };
    using Clear = void(OVEL_MEMBER_CALL*)(IPInfoStr*);
    using AssignIP = IPInfoStr*(OVEL_MEMBER_CALL*)(IPInfoStr*, const IPInfoStr*);
    using AssignProfile = ProfileStr*(OVEL_MEMBER_CALL*)(ProfileStr*, const ProfileStr*);
    using AssignAdapter = AdapterInfoStr*(OVEL_MEMBER_CALL*)(AdapterInfoStr*, const AdapterInfoStr*);
    // Names in the Itanium C++ scheme: Clear() here, and the copy assignment operators of the
    // three record types below.
    auto clear = reinterpret_cast<Clear>(find("_ZN9IPInfoStr5ClearEv"));
    auto assign_ip = reinterpret_cast<AssignIP>(find("_ZN9IPInfoStraSERKS_"));
    auto assign_profile = reinterpret_cast<AssignProfile>(find("_ZN10ProfileStraSERKS_"));
    auto assign_adapter = reinterpret_cast<AssignAdapter>(find("_ZN14AdapterInfoStraSERKS_"));
    ASSERT_TRUE(clear && assign_ip && assign_profile && assign_adapter);

    // One guard byte either side shows a write past the record.
    unsigned char ip[512];
    std::memset(ip, 0xAB, sizeof(ip));
    // The record starts at offset 1: 510 bytes of record plus two guards make the 512. The loop's
    // message subtracts 1 to give the offset within the record.
    clear(reinterpret_cast<IPInfoStr*>(ip + 1));
    EXPECT_EQ(ip[0], 0xAB);
    EXPECT_EQ(ip[511], 0xAB);
    for (size_t i = 1; i <= 510; ++i) ASSERT_EQ(ip[i], 0) << "byte " << i - 1;

    unsigned char from[722], to[722];
    // Neighbouring bytes differ by 7, starting 1, 8, 15, so a copy shifted by a byte or a skipped
    // gap would show in the comparison.
    for (size_t i = 0; i < sizeof(from); ++i) from[i] = static_cast<unsigned char>(i * 7 + 1);
    std::memset(to, 0xAB, sizeof(to));
    auto* target = reinterpret_cast<ProfileStr*>(to + 1);
    // The assignment also has to return its own target, as operator= does.
    EXPECT_EQ(assign_profile(target, reinterpret_cast<ProfileStr*>(from + 1)), target);
    EXPECT_EQ(std::memcmp(to + 1, from + 1, 720), 0) << "the reserved word and the padding are copied too";
    EXPECT_EQ(to[721], 0xAB);

    std::memset(to, 0xAB, sizeof(to));
    // Reuses the larger buffers: the IP record takes bytes 1 to 510, so byte 511 is the guard
    // here.
    EXPECT_EQ(assign_ip(reinterpret_cast<IPInfoStr*>(to + 1), reinterpret_cast<IPInfoStr*>(from + 1)),
              reinterpret_cast<IPInfoStr*>(to + 1));
    EXPECT_EQ(std::memcmp(to + 1, from + 1, 510), 0);
    EXPECT_EQ(to[511], 0xAB);

    // 1280 bytes of record with one guard byte at each end.
    std::vector<unsigned char> a(1282, 0xAB), b(1282);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i);
    assign_adapter(reinterpret_cast<AdapterInfoStr*>(a.data() + 1), reinterpret_cast<AdapterInfoStr*>(b.data() + 1));
    EXPECT_EQ(std::memcmp(a.data() + 1, b.data() + 1, 1280), 0);
    EXPECT_EQ(a[1281], 0xAB);
    ::FreeLibrary(engine);
}

TEST_F(WiredModule, NoProfilesMeansNoFurtherCalls) {
    // Both an empty list and a negative result have to stop after the first library call, before
    // the current profile or any record is asked for.
    for (int count : {0, -1}) {
        g.calls.clear();
        g.count = count;
        EXPECT_TRUE(RetrieveProfileRecords().empty()) << count;
        EXPECT_EQ(g.calls, std::vector<std::string>{"DllRetrieveAllProfiles"}) << count;
        EXPECT_EQ(FindProfileByName(L"x"), nullptr);
    }
}

TEST_F(WiredModule, ListMarksTheProfileInForceAndCarriesTheStaticFlag) {
    // The keys differ from the row numbers, so a match by index would fail: current 3 marks row 2,
    // and current 7 marks no row. Keys -1 and 0 show that these values are matched like ordinary
    // keys.
    SetProfiles({{-1, L"minus"}, {0, L"zero"}, {3, L"three"}});
    struct Case {
        int current, flag;
        std::vector<int> use;
    } cases[] = {{3, 0, {0, 0, 1}}, {0, 1, {0, 1, 0}}, {-1, 1, {1, 0, 0}}, {7, 0, {0, 0, 0}}};
    for (const Case& c : cases) {
        g.current = c.current;
        WiredNetwork().staticIpFlag = c.flag;
        const auto records = RetrieveProfileRecords();
        ASSERT_EQ(records.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(records[i].profile, &g.profiles[i]) << "the library's own record, in its order";
            EXPECT_EQ(records[i].CurrentUse, c.use[i]) << "current " << c.current << " row " << i;
            // The flag is the same on each row, whether or not that row is the one in use.
            EXPECT_EQ(records[i].Activated, c.flag);
        }
    }
}

TEST_F(WiredModule, FindByNameIsExactAndTakesTheLowerIndex) {
    // Two profiles share a name, with keys 5 and 7; the search has to stop at index 0. The misses
    // cover letter case, a shortened name, a trailing space and an empty name.
    SetProfiles({{5, L"Office"}, {6, L"Home"}, {7, L"Office"}});
    EXPECT_EQ(FindProfileByName(L"Office"), &g.profiles[0]);
    EXPECT_EQ(FindProfileByName(L"Home"), &g.profiles[1]);
    for (const wchar_t* miss : {L"office", L"Offic", L"Office ", L""}) EXPECT_EQ(FindProfileByName(miss), nullptr) << miss;
}

TEST_F(WiredModule, ProfileListTextExampleAndEmptyLastPiece) {
    SetProfiles({{3, L"Office", L"192.168.0.10"}, {4, L"Lab", L"10.0.0.2"}});
    IPInfoStr& ip = g.profiles[0].IPInfo;
    (void)WriteField(ip.SubnetMask, L"255.255.255.0");
    (void)WriteField(ip.Gateway, L"192.168.0.1");
    (void)WriteField(ip.PrimaryDNS, L"192.168.0.1");
    g.current = 3;
    WiredNetwork().staticIpFlag = 1;
    Ran<CmdWiredNetwork::GetProfileList> run;
    // The pieces are key, name, address, in use, static flag, DHCP, mask, gateway and two DNS
    // servers. Key 3 matches the current profile, so its fourth piece is 1. An empty field keeps
    // its slash, hence the four in a row in the second entry.
    EXPECT_EQ(run.Text(0), L"3/Office/192.168.0.10/1/1/no/255.255.255.0/192.168.0.1/192.168.0.1/|"
                           L"4/Lab/10.0.0.2/0/1/no////|");
    g.count = 0;
    Ran<CmdWiredNetwork::GetProfileList> none;
    // No records give an empty text, not a lone separator.
    EXPECT_EQ(none.Text(0), L"");
}

TEST_F(WiredModule, InformationMapsTheCurrentProfileAndSetsTheFlag) {
    // Only 0 counts as DHCP. A current value of -1 is static without a profile, while 3 and 42 are
    // static with one, although no stored profile has key 42; the command does not look the key
    // up.
    SetProfiles({{3, L"Office"}});
    struct Case {
        int current, is_static, profile_set;
    } cases[] = {{-1, 1, 0}, {0, 0, 0}, {3, 1, 1}, {42, 1, 1}};
    for (const Case& c : cases) {
        g.current = c.current;
        Ran<CmdWiredNetwork::GetInformaion> run;
        EXPECT_EQ(run.Value(0), c.is_static) << c.current;
        EXPECT_EQ(run.Value(1), c.profile_set) << c.current;
        EXPECT_EQ(WiredNetwork().staticIpFlag, c.is_static);
    }
    // The flag set by the command reaches the list: the row is marked activated, yet not in use,
    // since its key 3 is not -1.
    g.current = -1;
    Ran<CmdWiredNetwork::GetInformaion> unmatched;
    EXPECT_EQ(RetrieveProfileRecords().at(0).Activated, 1);
    EXPECT_EQ(RetrieveProfileRecords().at(0).CurrentUse, 0);
}

// The mask is asked about only after the general check returned 0, and its refusal has the code 5.
// Any nonzero general answer, 1 or 7 alike, passes the error part through as the code. A valid
// setting leaves the code at -1.
TEST_F(WiredModule, IPSettingCheckTable) {
    struct Case {
        int general, part, mask;
        int valid, code;
        bool maskAsked;
    } cases[] = {
        {0, 0, 1, 1, -1, true},  {0, 0, 0, 0, 5, true},  {1, 0, 1, 0, 0, false}, {1, 1, 0, 0, 1, false},
        {1, 2, 0, 0, 2, false},  {1, 3, 1, 0, 3, false}, {7, 4, 1, 0, 4, false},
    };
    for (const Case& c : cases) {
        g.calls.clear();
        g.general = c.general;
        g.part = c.part;
        g.mask = c.mask;
        Ran<CmdWiredNetwork::GetIPSettingValid> run({L"192.168.0.5", L"255.255.255.0", L"192.168.0.1", L"", L""});
        EXPECT_EQ(run.Value(0), c.valid) << c.general << "/" << c.part << "/" << c.mask;
        EXPECT_EQ(run.Value(1), c.code) << c.general << "/" << c.part << "/" << c.mask;
        EXPECT_EQ(Called("DllIsSubnetMaskValid"), c.maskAsked);
    }
    // These read the record from the last round of the loop; each round passes the same five
    // texts.
    EXPECT_EQ(ReadField(g.passed.IPInfo.DHCPEnabled), L"no");
    EXPECT_EQ(ReadField(g.passed.IPInfo.SubnetMask), L"255.255.255.0");
    EXPECT_EQ(ReadField(g.passed.IPInfo.Gateway), L"192.168.0.1");
}

TEST_F(WiredModule, TooLongTextIsRefusedWithoutACallAndTheFieldsCode) {
    // Parameters in order address, mask, gateway, DNS 1, DNS 2.
    const int codes[] = {0, 2, 1, 3, 4};
    for (int field = 0; field < 5; ++field) {
        g.calls.clear();
        std::vector<std::wstring> params(5, L"1.2.3.4");
        // One field at a time is a character too long while the other four fit, so the code
        // returned can come only from that field.
        params[static_cast<size_t>(field)] = k50;
        Ran<CmdWiredNetwork::GetIPSettingValid> check(std::vector<Param>(params.begin(), params.end()));
        EXPECT_EQ(check.Value(0), 0) << field;
        EXPECT_EQ(check.Value(1), codes[field]) << field;

        std::vector<Param> add_params(params.begin(), params.end());
        add_params.insert(add_params.begin(), std::wstring(L"Office"));
        Ran<CmdWiredNetwork::OnAddProfile> add(add_params);
        EXPECT_EQ(add.Value(0), -1) << field;
        std::vector<Param> modify_params = add_params;
        // Modify takes the key second, between the name and the address, so it is inserted after
        // the name that add already has in front.
        modify_params.insert(modify_params.begin() + 1, 3);
        Ran<CmdWiredNetwork::OnModifyProfile> modify(modify_params);
        EXPECT_EQ(modify.Value(0), -1) << field;
        // All three commands have to refuse the text before reaching the library.
        EXPECT_TRUE(g.calls.empty()) << field;
    }
    // 49 characters and a 99-character name still fit.
    g.addResult = 2;
    Ran<CmdWiredNetwork::OnAddProfile> fits({std::wstring(99, L'n'), k49, k49, k49, k49, k49});
    EXPECT_EQ(fits.Value(0), 0);
    EXPECT_EQ(ReadField(g.passed.ProfileName), std::wstring(99, L'n'));
    EXPECT_EQ(ReadField(g.passed.IPInfo.AlternateDNS), k49);
    Ran<CmdWiredNetwork::OnAddProfile> long_name({std::wstring(100, L'n'), L"1.2.3.4"});
    EXPECT_EQ(long_name.Value(0), -1);
}

TEST_F(WiredModule, NamesTheListCannotCarryAreRefused) {
    // A slash or a bar would split a list entry in the wrong place, and 100 characters leave no
    // room for the NUL. Such names are refused without asking the library, so its scripted answer
    // of 0, meaning valid, plays no part.
    struct Case {
        std::wstring name;
        int valid;
        bool libraryAsked;
    } cases[] = {{L"Office", 1, true},       {L"a/b", 0, false}, {L"a|b", 0, false}, {L"/", 0, false},
                 {std::wstring(99, L'x'), 1, true}, {std::wstring(100, L'x'), 0, false}};
    for (const Case& c : cases) {
        g.calls.clear();
        Ran<CmdWiredNetwork::GetProfileNameValid> check({c.name, 0});
        EXPECT_EQ(check.Value(0), c.valid) << c.name.size();
        EXPECT_EQ(Called("DllIsProfileNameValid"), c.libraryAsked);
        // The rest of the round is for refused names: add and modify have to turn them down too,
        // not just the name check.
        if (c.valid) continue;
        Ran<CmdWiredNetwork::OnAddProfile> add({c.name, L"1.2.3.4", L"255.0.0.0", L"", L"", L""});
        EXPECT_EQ(add.Value(0), -1);
        Ran<CmdWiredNetwork::OnModifyProfile> modify({c.name, 3, L"1.2.3.4", L"255.0.0.0", L"", L"", L""});
        EXPECT_EQ(modify.Value(0), -1);
        EXPECT_FALSE(Called("DllAddNewProfile") || Called("DllModifyProfile"));
    }
    // Any nonzero library answer makes the name invalid, and the command reports plain 0 rather
    // than the library's number.
    g.nameAnswer = 111;
    Ran<CmdWiredNetwork::GetProfileNameValid> taken({L"Office", 0});
    EXPECT_EQ(taken.Value(0), 0);
}

TEST_F(WiredModule, AddAndModifyResults) {
    // Add keeps only -1 as a failure and turns every other answer here, even -2, into 0. Modify
    // below hands the library's answer on unchanged.
    for (auto [library, expected] : std::vector<std::pair<int, int>>{{-1, -1}, {0, 0}, {1, 0}, {2, 0}, {-2, 0}}) {
        g.addResult = library;
        Ran<CmdWiredNetwork::OnAddProfile> add({L"Office", L"1.2.3.4", L"255.0.0.0", L"", L"", L""});
        EXPECT_EQ(add.Value(0), expected) << library;
    }
    // A new profile goes to the library with key 0 and a zero reserved word, whereas modify has to
    // pass on the key it was given.
    EXPECT_EQ(g.passed.ProfileKey, 0);
    EXPECT_EQ(g.passed.Reserved, 0);
    EXPECT_EQ(ReadField(g.passed.IPInfo.DHCPEnabled), L"no");
    for (int library : {0, -1, 5}) {
        g.modifyResult = library;
        Ran<CmdWiredNetwork::OnModifyProfile> modify({L"Lab", 77, L"1.2.3.4", L"255.0.0.0", L"9.9.9.9", L"", L""});
        EXPECT_EQ(modify.Value(0), library);
    }
    EXPECT_EQ(g.passed.ProfileKey, 77);
    EXPECT_EQ(ReadField(g.passed.ProfileName), L"Lab");
    EXPECT_EQ(ReadField(g.passed.IPInfo.Gateway), L"9.9.9.9");
}

TEST_F(WiredModule, SwitchesChangeTheFlagOnlyOnSuccess) {
    SetProfiles({{3, L"Office"}, {4, L"Home"}});
    // Apply reports success with 0, so 1 is a failure and the flag has to stay at 0.
    g.applyResult = 1;
    Ran<CmdWiredNetwork::OnStatic> failed({L"Office"});
    EXPECT_EQ(failed.Value(0), 1);
    EXPECT_EQ(WiredNetwork().staticIpFlag, 0);
    g.applyResult = 0;
    Ran<CmdWiredNetwork::OnStatic> applied({L"Home"});
    EXPECT_EQ(applied.Value(0), 0);
    EXPECT_TRUE(Called("DllApplyProfile 4"));
    EXPECT_EQ(WiredNetwork().staticIpFlag, 1);
    // The flag is 1 from the static switch before, which shows that a refused change to DHCP
    // leaves it alone.
    g.dhcpResult = 3;
    Ran<CmdWiredNetwork::OnDHCP> refused;
    EXPECT_EQ(refused.Value(0), 3);
    EXPECT_EQ(WiredNetwork().staticIpFlag, 1);
    g.dhcpResult = 0;
    Ran<CmdWiredNetwork::OnDHCP> dhcp;
    EXPECT_EQ(dhcp.Value(0), 0) << "0 is success";
    EXPECT_EQ(WiredNetwork().staticIpFlag, 0);

    g.calls.clear();
    // An empty name and one with different letter case match no profile, so static answers -1 and
    // delete does nothing.
    for (const wchar_t* name : {L"", L"office"}) {
        Ran<CmdWiredNetwork::OnStatic> none({name});
        EXPECT_EQ(none.Value(0), -1) << name;
        Ran<CmdWiredNetwork::OnDeleteProfile> keep({name});
    }
    for (const std::string& c : g.calls) {
        // rfind with position 0 tests for a prefix, which catches an apply or delete with any key
        // in its entry.
        EXPECT_NE(c.rfind("DllApply", 0), 0u) << c;
        EXPECT_NE(c.rfind("DllDelete", 0), 0u) << c;
    }
    Ran<CmdWiredNetwork::OnDeleteProfile> remove({L"Home"});
    EXPECT_TRUE(Called("DllDeleteProfile 4"));
}

TEST_F(WiredModule, CurrentSettingIsReadWithinEachField) {
    g.curIp.Clear();
    (void)WriteField(g.curIp.DHCPEnabled, L"yes");
    // All 50 characters are filled, and the command's answer below holds 49 of them: it keeps one
    // place for the NUL and does not run on into the mask that follows.
    for (wchar_t& c : g.curIp.IPAddress) c = L'1';  // no NUL in the field
    (void)WriteField(g.curIp.SubnetMask, L"255.255.255.0");
    (void)WriteField(g.curIp.AlternateDNS, L"8.8.4.4");
    Ran<CmdWiredNetwork::GetCurrentIPInfo> run;
    EXPECT_EQ(run.Text(0), L"yes");
    EXPECT_EQ(run.Text(1), std::wstring(49, L'1'));
    EXPECT_EQ(run.Text(2), L"255.255.255.0");
    EXPECT_EQ(run.Text(3), L"");
    EXPECT_EQ(run.Text(5), L"8.8.4.4");
    // A nonzero result means the setting was not read. All six texts have to be empty, even though
    // the record still holds values from the first half.
    g.curIpResult = 1;
    Ran<CmdWiredNetwork::GetCurrentIPInfo> unread;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(unread.Text(i), L"") << i;
}

// Uses no fixture because it needs the real loading path: a separate library file found beside
// this program, on a simulated machine with a wired adapter.
TEST(WiredLibraryBinding, LoadedFromTheEngineFolderOnceAndFreedWithTheLastUser) {
    testsupport::ScopedSimInstance machine(L"wired-binding");
    simnb::SetDword(L"Wired", L"Adapter", 1);
    InitWiredNetwork();
    // The second call only raises the users count; the three recorded library calls checked below
    // belong to the first.
    InitWiredNetwork();
    HMODULE library = ::GetModuleHandleW(L"QVDNetworkDll.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(ovel::ModuleFolder(library), ovel::ModuleFolderOf(&g));
    EXPECT_EQ(WiredNetwork().lastRetrieveResult, 0);
    EXPECT_EQ(simnb::GetLines(L"Wired", L"Calls").size(), 3u) << "one refresh: init, retrieve, get";

    ReleaseWiredNetwork();
    EXPECT_NE(::GetModuleHandleW(L"QVDNetworkDll.dll"), nullptr) << "one user left";
    ReleaseWiredNetwork();
    EXPECT_EQ(::GetModuleHandleW(L"QVDNetworkDll.dll"), nullptr);
    EXPECT_FALSE(WiredNetwork().initialised);
    EXPECT_NE(RefreshWiredAdapter(), 0) << "no library, no usable adapter";
    // One release more than there were inits. If the count fell below 0, the next init and release
    // would no longer pair up.
    ReleaseWiredNetwork();  // the count stays at 0

    InitWiredNetwork();  // a later load starts afresh
    // Shows that the last release also reset the initialised mark; otherwise this init would skip
    // loading the library.
    EXPECT_NE(::GetModuleHandleW(L"QVDNetworkDll.dll"), nullptr);
    ReleaseWiredNetwork();
    EXPECT_EQ(::GetModuleHandleW(L"QVDNetworkDll.dll"), nullptr);
}
