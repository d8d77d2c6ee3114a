// Profile text, the stored-profile match and the notification translation:
// pure functions, no device.
#include <ovelcmd/network/wlan_device.h>
#include <ovelcmd/network/wlan_profile.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ovelcmd;

namespace {

// Checks the profile writer, the stored-profile match, the SSID conversion and the notification
// translation as plain functions, with no device, service or state shared between tests. The
// profile tests build a text and either compare it whole or cut single elements out of it; the
// match test feeds a built text back in. The notification test builds the service's structures by
// hand and looks at the record that comes out.
std::wstring Between(const std::wstring& text, const std::wstring& open, const std::wstring& close) {
    const size_t a = text.find(open);
    // A missing element gives a text that equals none of the expected words, so the check fails
    // with a readable value.
    if (a == std::wstring::npos) return L"<missing>";
    const size_t b = text.find(close, a + open.size());
    // The search for the closing tag starts after the opening one. If it is absent, the rest of
    // the text is returned, which also fails the comparison.
    return text.substr(a + open.size(), b - a - open.size());
}

}  // namespace

TEST(WlanProfileText, WordsKeyTypesAndMissingKeys) {
    // One pair of settings and the words expected for it. In rows that are not written, the three
    // word pointers are null and must not be compared.
    struct Case {
        int auth, cipher;
        const wchar_t* key;
        bool written;
        const wchar_t* authentication;
        const wchar_t* encryption;
        const wchar_t* keyType;  // null: no shared key
    };
    // The cipher alone decides whether a key is needed and of which type: 1 and 257 give WEP with
    // networkKey, while 2, 4, 5 and 256 give passPhrase. Ciphers 0, 3 and 99 give "none" and drop
    // a key that was passed. Authentication numbers without a word, such as 0, 8 and -1, become
    // "open".
    const Case cases[] = {
        {7, 4, L"k", true, L"WPA2PSK", L"AES", L"passPhrase"},
        {1, 0, L"ignored", true, L"open", L"none", nullptr},
        {1, 3, L"ignored", true, L"open", L"none", nullptr},
        {2, 1, L"12345", true, L"shared", L"WEP", L"networkKey"},
        {1, 257, L"12345", true, L"open", L"WEP", L"networkKey"},
        {3, 2, L"k", true, L"WPA", L"TKIP", L"passPhrase"},
        {4, 5, L"k", true, L"WPAPSK", L"AES", L"passPhrase"},
        {5, 256, L"k", true, L"WPA", L"AES", L"passPhrase"},
        {6, 4, L"k", true, L"WPA2", L"AES", L"passPhrase"},
        {0, 99, L"", true, L"open", L"none", nullptr},
        {8, 0, L"", true, L"open", L"none", nullptr},
        {-1, 0, L"", true, L"open", L"none", nullptr},
        {7, 4, L"", false, nullptr, nullptr, nullptr},
        {1, 1, L"", false, nullptr, nullptr, nullptr},
        {1, 257, L"", false, nullptr, nullptr, nullptr},
        {3, 2, L"", false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auth " << c.auth << " cipher " << c.cipher);
        std::wstring out;
        ASSERT_EQ(BuildWlanProfileXml(L"net", out, c.auth, c.cipher, c.key), c.written);
        if (!c.written) {
            // A refusal must leave the output untouched, because the function appends and a caller
            // could be left with half a profile.
            EXPECT_TRUE(out.empty());
            continue;
        }
        EXPECT_EQ(Between(out, L"<authentication>", L"</authentication>"), c.authentication);
        EXPECT_EQ(Between(out, L"<encryption>", L"</encryption>"), c.encryption);
        EXPECT_EQ(Between(out, L"<connectionType>", L"</connectionType>"), L"ESS");
        if (c.keyType) {
            EXPECT_EQ(Between(out, L"<keyType>", L"</keyType>"), c.keyType);
            EXPECT_EQ(Between(out, L"<keyMaterial>", L"</keyMaterial>"), c.key);
        } else {
            // Without encryption the whole sharedKey element is left out, not merely its content.
            EXPECT_EQ(out.find(L"sharedKey"), std::wstring::npos);
            // Searching for an empty key would succeed at position 0 in any text, so a control
            // character that the profile never contains is searched for instead.
            EXPECT_EQ(out.find(c.key[0] ? c.key : L"\x1"), std::wstring::npos);
        }
    }
}

TEST(WlanProfileText, TheWholeTextWithEscapedNameAndKey) {
    std::wstring out = L"";
    // The name and key hold all five characters that XML reserves. The name appears twice, as
    // profile name and as SSID, and must be escaped in both places, with each ampersand escaped
    // just once.
    ASSERT_TRUE(BuildWlanProfileXml(L"a&b<\"'>", out, 7, 4, L"k&<"));
    EXPECT_EQ(out,
              L"<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
              L"<name>a&amp;b&lt;&quot;&apos;&gt;</name><SSIDConfig><SSID><name>a&amp;b&lt;&quot;&apos;&gt;</name>"
              L"</SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>auto</connectionMode>"
              L"<MSM><security><authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption>"
              L"<useOneX>false</useOneX></authEncryption><sharedKey><keyType>passPhrase</keyType>"
              L"<protected>false</protected><keyMaterial>k&amp;&lt;</keyMaterial></sharedKey></security></MSM>"
              L"</WLANProfile>");
}

TEST(WlanProfileText, StoredTextMatchesOnlyTheSameThreeWords) {
    std::wstring wpa2;
    ASSERT_TRUE(BuildWlanProfileXml(L"net", wpa2, 7, 4, L"k"));
    // A stored text, the settings asked for and whether the two agree.
    struct Case {
        std::wstring stored;
        int bss, auth, cipher;
        bool matches;
    };
    // The comparison is between words, not numbers: ciphers 4 and 5 are both written as AES, so
    // either matches. It is also case-sensitive, and a missing element never counts as a default:
    // the empty text fails even for 1, 1, 0, whose words are ESS, open and none.
    const Case cases[] = {
        {wpa2, 1, 7, 4, true},
        {wpa2, 1, 7, 5, true},    // the same word
        {wpa2, 2, 7, 4, false},   // IBSS asked for
        {wpa2, 1, 4, 4, false},   // WPAPSK asked for
        {wpa2, 1, 7, 2, false},   // TKIP asked for
        {L"<connectionType>ESS</connectionType><authentication>WPA2PSK</authentication>", 1, 7, 4, false},
        {L"<connectionType>ess</connectionType><authentication>WPA2PSK</authentication><encryption>AES</encryption>",
         1, 7, 4, false},
        {L"", 1, 1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileTextMatches(c.stored, c.bss, c.auth, c.cipher), c.matches)
            << c.bss << " " << c.auth << " " << c.cipher;
}

TEST(WlanSsid, ThirtyTwoAnsiBytesFitAndMoreDoNot) {
    DOT11_SSID ssid;
    ASSERT_TRUE(SsidFromText(std::wstring(32, L'x'), ssid));
    EXPECT_EQ(ssid.uSSIDLength, 32u);
    EXPECT_FALSE(SsidFromText(std::wstring(33, L'x'), ssid));
    // A refused text must also reset the record, which still held 32 bytes from the call before.
    EXPECT_EQ(ssid.uSSIDLength, 0u);
    // Bytes back to text over exactly the length, NULs included.
    ssid.uSSIDLength = 3;
    std::memcpy(ssid.ucSSID, "a\0b", 3);
    // The expected text is given its length explicitly, since a plain literal would end at the NUL
    // and lose the "b".
    EXPECT_EQ(SsidText(ssid), std::wstring(L"a\0b", 3));
}

TEST(WlanNotifications, WhichEventsReachTheHandlerAndWithWhat) {
    const GUID guid = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // An event and what its handler should receive. The last three fields describe the record and
    // mean nothing when the event is not passed on.
    struct Case {
        DWORD source, code, reason;
        bool passed;
        const wchar_t* ssid;
        DWORD mode;
        bool hasGuid;
    };
    // The code alone does not identify an event: 10 is a completed connection from source 8 and a
    // disconnection from source 16. The same completion with a nonzero reason is held back.
    const Case cases[] = {
        {8, 7, 0, true, L"", 0, false},          // scan complete
        {8, 11, 0, true, L"home", 1, false},     // attempt failed
        {8, 13, 0, true, L"", 0, true},          // interface arrival
        {8, 14, 0, true, L"", 0, true},          // interface removal
        {8, 10, 0, true, L"home", 1, false},     // connection complete
        {8, 10, 0x48000, false, L"", 0, false},  // ... with a failure reason
        {16, 10, 0, true, L"home", 1, false},    // disconnected
        {16, 7, 0, false, L"", 0, false},        // radio change
        {8, 21, 0, false, L"", 0, false},        // ACM disconnected
        {2, 10, 0, false, L"", 0, false},        // another source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << "/" << c.code << " reason " << c.reason);
        WLAN_CONNECTION_NOTIFICATION_DATA acm{};
        WLAN_MSM_NOTIFICATION_DATA msm{};
        // Temporary-profile mode has the value 1, so a mode that was copied can be told from the
        // record's default of 0.
        acm.wlanConnectionMode = msm.wlanConnectionMode = wlan_connection_mode_temporary_profile;
        acm.dot11Ssid.uSSIDLength = msm.dot11Ssid.uSSIDLength = 4;
        std::memcpy(acm.dot11Ssid.ucSSID, "home", 4);
        std::memcpy(msm.dot11Ssid.ucSSID, "home", 4);
        acm.wlanReasonCode = c.reason;
        // Every event carries the GUID and starts with no payload. Scan and interface events keep
        // the null pointer, so the translation must not read connection data for them.
        WLAN_NOTIFICATION_DATA data{c.source, c.code, guid, 0, nullptr};
        const bool connection = (c.source == 8 && (c.code == 10 || c.code == 11)) || c.source == 16;
        if (connection && c.source == 16) {
            data.dwDataSize = sizeof msm;
            data.pData = &msm;
        } else if (connection) {
            data.dwDataSize = sizeof acm;
            data.pData = &acm;
        }
        const auto record = TranslateNotification(data);
        ASSERT_EQ(record.has_value(), c.passed);
        // Events that are not passed on have no record to look into, so the field checks are
        // skipped.
        if (!record) continue;
        EXPECT_EQ(record->source, c.source);
        EXPECT_EQ(record->code, c.code);
        EXPECT_EQ(record->ssid, c.ssid);
        EXPECT_EQ(record->connectionMode, c.mode);
        // The GUID reaches the record for codes 13 and 14 only; elsewhere it stays zero although
        // the event had one. The last eight bytes are printed in order, two before the final
        // hyphen and six after it: 0102-030405060708.
        EXPECT_EQ(GuidText(record->interfaceGuid), c.hasGuid ? L"{12345678-9ABC-DEF0-0102-030405060708}"
                                                             : L"{00000000-0000-0000-0000-000000000000}");
    }
}
