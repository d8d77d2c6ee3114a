// A simulated notebook of the test's own for the brightness, BIOS access and
// panel command tests (ctest holds the machine-wide state lock).
#pragma once

#include <ovelbase/Command.h>

#include <simnb/state.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace paneltest {

// WMI chassis types of the PC kinds.
enum class Pc { Notebook = 10, AllInOne = 13, Desktop = 3 };

class PanelTest : public ::testing::Test {
protected:
    PanelTest();
    ~PanelTest() override;

    static void SetPc(Pc pc);
    static void SetBios(const wchar_t* name, DWORD value) { simnb::SetDword(L"Bios", name, value); }
    // The BIOS calls of one function ("2E: 01"), in order.
    static std::vector<std::wstring> BiosCalls(int function);
    static void ClearBiosCalls() { simnb::DeleteValue(L"Bios", L"Calls"); }
    // A WMI brightness panel: the percentages it lists and its current one.
    static void SetWmiPanel(const std::vector<unsigned char>& levels, int reportedLevels, int current);
    static std::vector<std::wstring> WmiSets() { return simnb::GetLines(L"Wmi", L"WmiSetBrightness"); }
    static void SetOnAc(bool ac) { simnb::SetDword(L"Power", L"ACLineStatus", ac ? 1 : 0); }
    // Fresh brightness module and display BIOS access.
    static void ResetModels();

    static int Result(const Command& command, int index = 0) {
        int value = -1;
        command.GetResult(index, value);
        return value;
    }

private:
    testsupport::ScopedSimInstance sim_{L"panel"};
};

}  // namespace paneltest
