// The engine's Wi-Fi list text read back by the settings windows' parser:
// the same records, fields and order, and the cut record left out.
#include <ovelcmd/network/wireless_network.h>

#include <ovel/wifi/wifi_list.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Fields = std::tuple<int, std::wstring, std::wstring, int, int, int, int>;

Fields Written(const ovelcmd::WifiListEntry& e) {
    return {e.SignalQuality, e.SSID, e.ProfileName, e.BssType, e.DefaultAuthAlgorithm, e.DefaultCipherAlgorithm,
            e.Using};
}

Fields Read(const ::WifiListEntry& e) {
    return {e.SignalQuality, e.SSID, e.ProfileName, e.BssType, e.DefaultAuthAlgorithm, e.DefaultCipherAlgorithm,
            e.Using};
}

TEST(WifiListText, TheWindowsReadWhatTheEngineWrites) {
    std::vector<ovelcmd::WifiListEntry> written = {
        {40, L"mine", L"", 1, 7, 4, 1},
        {100, L"office", L"office profile", 1, 4, 2, 0},
        {0, L"", L"", 2, 1, 0, 0},
    };
    // Records past 512 characters are left out whole.
    for (int i = 0; i < 20; ++i) written.push_back({99 - i, L"network-" + std::to_wstring(100 + i), L"", 1, 7, 4, 0});
    const std::wstring text = ovelcmd::FormatWifiList(written);
    const std::vector<::WifiListEntry> read = ParseWifiList(text);
    ASSERT_LT(read.size(), written.size());
    ASSERT_GT(read.size(), 3u);
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(Read(read[i]), Written(written[i])) << i;
}

}  // namespace
