// A simulated notebook of the test's own for the colour tests: the colour
// library stand-in's readiness, the PC kind, and the user's stored colour
// values, each reset around every test.
#pragma once

#include "colour_image_state.h"

#include <ovelbase/Command.h>

#include <simnb/state.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace colourtest {

inline constexpr wchar_t kColour[] = L"Colour";
inline constexpr wchar_t kSettingsHubKey[] = L"Software\\Korvane\\settingshub";
inline constexpr wchar_t kMovieColorKey[] = L"Software\\Korvane\\MovieColorEnhancer\\Settings";

enum class Vendor { Intel, NVidia, Other };

class ColourTest : public ::testing::Test {
protected:
    ColourTest();
    ~ColourTest() override;

    // Readiness of the colour library's vendor paths, and a fresh library state.
    static void SetVendor(Vendor vendor);
    static void SetDesktop(bool desktop);
    static std::vector<std::wstring> Calls() { return simnb::GetLines(kColour, L"Calls"); }
    static void ClearCalls() { simnb::DeleteValue(kColour, L"Calls"); }

    static std::optional<DWORD> UserDword(const wchar_t* key, const wchar_t* name);
    static void SetUserDword(const wchar_t* key, const wchar_t* name, DWORD value);
    static void DeleteUserValue(const wchar_t* key, const wchar_t* name);
    static std::optional<DWORD> StoredMode() { return UserDword(kSettingsHubKey, L"Display_ColorMode"); }

    // A fresh instance of the named command, run in this process.
    static void Run(Command& command) { command.Run(); }
    static int Result(const Command& command, int index = 0) {
        int value = -1;
        command.GetResult(index, value);
        return value;
    }

private:
    testsupport::ScopedSimInstance sim_{L"colour"};
    ScopedCompleteImageState notAudit_;
};

}  // namespace colourtest
