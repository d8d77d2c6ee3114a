// The library's application object: the BIOS-interface library and its
// entry points, the radio presence flags, the library's COM state and the
// ambient-light sensor monitor. One static instance, built when the library
// loads and destroyed when it unloads.
#pragma once

#include <ovel/tirn/entry_points.h>

#include <windows.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

namespace hwfeat {

inline constexpr int kBiosBufferSize = 11;
using BiosRequestBuffer = std::array<unsigned char, kBiosBufferSize>;
inline constexpr unsigned char kBiosRefused = 0xFF;

// One BIOS call as it went: whether it reached the library, the status and
// the reply bytes.
struct BiosCall {
    bool made = false;
    int status = 0;
    BiosRequestBuffer reply{};

    [[nodiscard]] bool StatusOk() const noexcept { return made && status == 0; }
    // Status 0 and no refusal in byte 0.
    [[nodiscard]] bool Succeeded() const noexcept { return StatusOk() && reply[0] != kBiosRefused; }
    [[nodiscard]] unsigned char operator[](size_t i) const noexcept { return reply[i]; }
};

class AmbientLightSensorMonitor;

class HwFeatApp {
public:
    HwFeatApp();
    ~HwFeatApp();
    HwFeatApp(const HwFeatApp&) = delete;
    HwFeatApp& operator=(const HwFeatApp&) = delete;

    // 1 when the BIOS interface is ready, else 0.
    int LoadBiosInterface();
    // Zeroes a buffer, writes the request into its first bytes and calls the
    // function; loads the BIOS library first while it is not loaded.
    BiosCall Call(int function, std::initializer_list<unsigned char> request = {});
    // 1 for status 0; 0 otherwise, after fetching the text of a status of 10 or more.
    int CheckBiosResult(int status);
    // The support probe of the BIOS-interface contract.
    [[nodiscard]] bool Probe(int function);

    // The radio presence flags, read from the user's values once, at the
    // first question.
    [[nodiscard]] bool WwanPresent();
    [[nodiscard]] bool BtPresent();

    // First light-sensor query: initialises COM on this thread, sets the
    // process security and creates the monitor. Later calls return it.
    AmbientLightSensorMonitor* SensorMonitor();

    // Set when the process is ending: unloading then leaves other modules alone.
    static void SetProcessEnding() noexcept { process_ending_ = true; }

private:
    void LoadIfNeeded();

    std::mutex load_lock_;
    InitBIOSInterfaceFn init_entry_ = nullptr;
    CallBIOSInterfaceFn call_entry_ = nullptr;
    GetBiosModeFn mode_entry_ = nullptr;
    HMODULE module_ = nullptr;

    std::mutex sensor_lock_;
    long com_state_ = -1;
    DWORD com_thread_ = 0;
    std::unique_ptr<AmbientLightSensorMonitor> sensor_monitor_;

    void ReadPresence();

    std::once_flag presence_read_;
    bool wwan_present_ = false;
    bool bt_present_ = false;

    static inline bool process_ending_ = false;
};

HwFeatApp& App();

// This library's folder, with a trailing backslash.
std::wstring LibraryFolder();

}  // namespace hwfeat
