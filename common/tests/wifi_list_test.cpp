// The Wi-Fi list text through the shared parser: record and field marks,
// cut and short records, numbers, and the connection-attempt fields that a
// clear resets.
#include <ovel/wifi/wifi_list.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The seven list fields of an entry, in list order.
struct Fields {
    // The defaults matter: `kFresh` is built from them and stands for an entry no field was
    // written to.
    int quality = 0;
    std::wstring ssid, profile;
    int bss = 0, auth = 0, cipher = 0, inUse = 0;

    // Each member is tied in the same order on both sides; one left out here would let a wrong
    // parse of that field pass.
    bool operator==(const Fields& o) const {
        return std::tie(quality, ssid, profile, bss, auth, cipher, inUse) ==
               std::tie(o.quality, o.ssid, o.profile, o.bss, o.auth, o.cipher, o.inUse);
    }
    // googletest finds this by argument-dependent lookup when a comparison fails. The names go
    // through `PrintToString` because a narrow stream cannot print a `std::wstring`.
    friend void PrintTo(const Fields& f, std::ostream* out) {
        *out << f.quality << "/" << testing::PrintToString(f.ssid) << "/" << testing::PrintToString(f.profile) << "/"
             << f.bss << "/" << f.auth << "/" << f.cipher << "/" << f.inUse;
    }
};

Fields ListFields(const WifiListEntry& e) {
    // The values fill `Fields` by position, so this order has to follow its declaration; swapping
    // two of the ints would still compile.
    return {e.SignalQuality, e.SSID, e.ProfileName, e.BssType, e.DefaultAuthAlgorithm, e.DefaultCipherAlgorithm,
            e.Using};
}

// What a connection attempt fills in; the list text holds none of it.
std::tuple<int, int, int, int, int, std::wstring> AttemptFields(const WifiListEntry& e) {
    return {e.Adhoc, e.PasswordAsked, e.HasProfile, e.HasSameSsid, e.Retried, e.Password};
}
const std::tuple<int, int, int, int, int, std::wstring> kNoAttempt{0, 0, 0, 0, 0, std::wstring()};

// Puts a mark between fields but none after the seventh, where the record mark takes over. `kCafe`
// becomes `5/?!/Cafe/?!//?!/2/?!/1/?!/0/?!/0|?!|`, its empty profile showing as two adjacent field
// marks.
std::wstring Record(const Fields& f) {
    return std::to_wstring(f.quality) + L"/?!/" + f.ssid + L"/?!/" + f.profile + L"/?!/" + std::to_wstring(f.bss) +
           L"/?!/" + std::to_wstring(f.auth) + L"/?!/" + std::to_wstring(f.cipher) + L"/?!/" +
           std::to_wstring(f.inUse) + L"|?!|";
}

// No field is zero or empty here, so the clear test can tell a kept field from a reset one.
const Fields kHome{80, L"Home", L"Home", 1, 7, 4, 1};
const Fields kCafe{5, L"Cafe", {}, 2, 1, 0, 0};
const Fields kFresh{};

TEST(WifiList, ListTextsIntoRecords) {
    // Expected values follow from splitting at marks without any escaping. In the split-name case
    // the second record starts at `B`, so `B` is read as the quality and gives 0, the empty
    // profile lands in the SSID, and the first `1` becomes the profile name.
    const struct {
        const char* name;
        std::wstring text;
        std::vector<Fields> records;
    } cases[] = {
        {"empty", {}, {}},
        {"in list order", Record(kHome) + Record(kCafe), {kHome, kCafe}},
        {"a record cut at the end is dropped", Record(kHome) + L"50/?!/Cut/?!//?!/1/?!/1/?!/0/?!/0", {kHome}},
        {"no record end", L"50/?!/Cut/?!//?!/1/?!/1/?!/0/?!/0", {}},
        {"an empty record is a fresh entry", L"|?!|" + Record(kCafe), {kFresh, kCafe}},
        {"missing fields keep a fresh entry's values", L"33/?!/Short|?!|", {{33, L"Short", {}, 0, 0, 0, 0}}},
        {"fields past the seventh are ignored", L"9/?!/X/?!/p/?!/1/?!/1/?!/0/?!/1/?!/junk/?!/77|?!|",
         {{9, L"X", L"p", 1, 1, 0, 1}}},
        {"a field mark inside a name shifts the later fields", L"50/?!/Odd/?!/Name/?!//?!/1/?!/1/?!/0/?!/1|?!|",
         {{50, L"Odd", L"Name", 0, 1, 1, 0}}},
        {"a record mark inside a name splits the record", L"50/?!/A|?!|B/?!//?!/1/?!/1/?!/0/?!/0|?!|",
         {{50, L"A", {}, 0, 0, 0, 0}, {0, {}, L"1", 1, 0, 0, 0}}},
        {"numbers after blanks and a sign, leading digits only", L" 42/?!/N/?!//?!/-2/?!/+3/?!/12ab/?!/x1|?!|",
         {{42, L"N", {}, -2, 3, 12, 0}}},
        {"a single mark character is text", L"7/?!/a/b|c!?/?!/|?!/?!/1/?!/1/?!/0/?!/0|?!|",
         {{7, L"a/b|c!?", L"|?!", 1, 1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Fields> records;
        for (const WifiListEntry& e : ParseWifiList(c.text)) {
            records.push_back(ListFields(e));
            // Even a record with surplus fields must leave the attempt fields untouched.
            EXPECT_EQ(AttemptFields(e), kNoAttempt);
        }
        // Comparing whole vectors also checks the number and order of records.
        EXPECT_EQ(records, c.records);
    }
}

TEST(WifiList, SecuredIsAnythingButOpenWithoutACipher) {
    const struct {
        int auth, cipher;
        bool secured;
    } cases[] = {{1, 0, false}, {1, 1, true}, {0, 0, true}, {7, 4, true}, {2, 0, true}};
    // Only the pair 1/0 counts as open. 0/0 is secured, so an entry with neither value filled in
    // is not taken for an open network.
    for (const auto& c : cases) {
        WifiListEntry e;
        e.DefaultAuthAlgorithm = c.auth;
        e.DefaultCipherAlgorithm = c.cipher;
        EXPECT_EQ(e.Secured(), c.secured) << c.auth << "/" << c.cipher;
    }
}

TEST(WifiList, ClearKeepsOnlyTheNetworksTypes) {
    // Indexing is valid because `Record` ends with the record mark; without it the parser would
    // return an empty vector.
    WifiListEntry e = ParseWifiList(Record(kHome))[0];
    e.Adhoc = e.PasswordAsked = e.HasProfile = e.HasSameSsid = e.Retried = 1;
    e.Password = L"secret";
    e.Clear();
    // The parentheses keep the preprocessor from splitting the braced list into extra macro
    // arguments.
    EXPECT_EQ(ListFields(e), (Fields{0, {}, {}, 1, 7, 4, 0}));
    EXPECT_EQ(AttemptFields(e), kNoAttempt);
}

}  // namespace
