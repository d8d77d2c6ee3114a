// Support handshake of the BIOS-interface library.
//
// A caller zeroes a request buffer, writes kProbeRequest into bytes 0-1 (low
// byte first) and calls the function it wants to know about; the function is
// supported when the call returns 0 and bytes 0-1 then hold kProbeAnswer.
// One setting for every caller (engine, hardware feature library, tools) and
// for the library itself.
#pragma once

#include <cstdint>

namespace tirn {

inline constexpr std::uint16_t kProbeRequest = 0xC35A;
inline constexpr std::uint16_t kProbeAnswer = 0xA53C;

// Writes the probe request into a request buffer (at least two bytes).
inline void WriteProbeRequest(unsigned char* buffer) noexcept {
    buffer[0] = static_cast<unsigned char>(kProbeRequest & 0xFF);
    buffer[1] = static_cast<unsigned char>(kProbeRequest >> 8);
}

[[nodiscard]] inline bool IsProbeRequest(const unsigned char* buffer) noexcept {
    return buffer[0] == (kProbeRequest & 0xFF) && buffer[1] == (kProbeRequest >> 8);
}

[[nodiscard]] inline bool IsProbeAnswer(const unsigned char* buffer) noexcept {
    return buffer[0] == (kProbeAnswer & 0xFF) && buffer[1] == (kProbeAnswer >> 8);
}

}  // namespace tirn
