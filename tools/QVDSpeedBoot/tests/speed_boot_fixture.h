// Helpers of the boot optimiser's tests, beside the start-up machine of the
// engine's tests: programs that record their start, the set-up state of the
// Windows image, the folders the program parks shortcuts in.
#pragma once

#include "startup_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace sbtest {

using startuptest::RegPlace;
using startuptest::RegValue;

// The HKCU Run key as the 64-bit view shows it (the same key).
RegPlace UserRun64();

// A copy of the recorder named `fileName` in the machine's programs folder:
// each start appends "<file name> <arguments>" to the recorder's "Calls".
std::wstring RecordingProgram(const startuptest::StartupMachine& machine, const std::wstring& fileName);
std::vector<std::wstring> Calls();
// Waits (bounded) until `count` calls are recorded; returns them.
std::vector<std::wstring> WaitForCalls(std::size_t count, DWORD ms = 60000);

// "%ProgramData%\Korvane\OvelSpeedUpManager\".
std::wstring ParkingFolder();

// The Windows image's set-up state for one test.
class ImageState {
public:
    explicit ImageState(const wchar_t* state);
    ~ImageState();
    ImageState(const ImageState&) = delete;
    ImageState& operator=(const ImageState&) = delete;

private:
    bool existed_;
    std::optional<std::wstring> saved_;
};

}  // namespace sbtest
