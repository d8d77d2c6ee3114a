/*
 * Answers numbered BIOS calls from values kept in the simulator's state. CallFunction records each
 * request, finds the row for its code in kFunctions, and lets control values such as Fn66.Refuse
 * replace the answer before the row's handler runs. Handlers are shared between rows, and the
 * row's States tell them which stored values to work on. Request and reply use the same buffer, so
 * a handler has to take its input before overwriting it. Functions that name the same state see
 * each other's writes, as 0x10 sees the brightness stored by 0x11.
 */
#include "bios_functions.h"

#include <simnb/state.h>
#include <ovel/tirn/probe.h>

#include <ovel/text.h>

#include <array>
#include <cstdio>

namespace tirnsim {
namespace {

constexpr int kRecordedBytes = 11;    // the smallest request buffer of any caller
constexpr int kModelNameBytes = 16;   // the engine's buffer for function 04
constexpr int kNotSupported = 3;
// Goes into byte 0 of the reply while the call itself still returns 0, so a caller has to check
// both.
constexpr unsigned char kRefused = 0xFF;

struct StateDefault {
    const wchar_t* name;
    DWORD value;
};

// Defaults of the simulated machine: a notebook with every BIOS feature,
// wireless LAN and Bluetooth on, no mobile broadband module.
constexpr StateDefault kDefaults[] = {
    {L"DisplayManagerEvent", 0},  {L"FeatureFlags", 0},        {L"BrightnessLevel", 5},
    {L"LcdBacklight", 1},         {L"Touchpad", 1},            {L"SilentMode", 0},
    {L"SilentOption", 0},         {L"BatteryLifeExtender", 0}, {L"ChargeableUsb", 0},
    {L"Wlan", 1},                 {L"Wwan", 2},                {L"Bluetooth", 1},
    {L"Webcam", 1},               {L"Microphone", 1},          {L"FastStartFlags", 0},
    {L"FastStart", 0},            {L"EcoMode", 0},             {L"WirelessPower", 1},
    {L"PowerMeter1", 0},          {L"PowerMeter2", 0},         {L"PowerMeter3", 0},
    {L"PowerMeter4", 0},          {L"PowerMeter5", 0},         {L"KeyboardBacklightState", 1},
    {L"KeyboardBacklightLevel", 1}, {L"KeyboardBacklightMaxLevel", 8}, {L"KeyboardBacklightAuto", 0},
    {L"MuteLed", 0},              {L"AirplaneLed", 0},         {L"Function7AState", 0},
    {L"FfsrAvailable", 0},        {L"Ffsr", 0},                {L"FastBios", 0},
    {L"FastOn", 0},               {L"Isct", 0},                {L"FeatureConfig", 0},
};
constexpr wchar_t kDefaultModelName[] = L"SIMNB 900X";

// A stored value wins over the table's default, and a name the table lacks reads as 0.
DWORD Read(const wchar_t* name) {
    DWORD fallback = 0;
    for (const auto& d : kDefaults)
        if (wcscmp(d.name, name) == 0) fallback = d.value;
    return simnb::GetDword(kComponent, name, fallback);
}
// Keeps only the low byte; PowerMeter uses Read instead because its values span two.
unsigned char ReadByte(const wchar_t* name) { return static_cast<unsigned char>(Read(name)); }
void Write(const wchar_t* name, DWORD value) { simnb::SetDword(kComponent, name, value); }

// 0x80 and 0x81 as the off/on bytes of a set request, other bytes as they are.
DWORD OnOffValue(unsigned char b) { return (b == 0x80 || b == 0x81) ? b - 0x80u : b; }

using States = std::array<const wchar_t*, 5>;
using Handler = void (*)(const States& s, unsigned char* b);

// Slots a row does not name are null, so a handler may index only as many states as its rows
// supply.
struct Function {
    int code;
    Handler handler;
    States states;
};

void ReplyState(const States& s, unsigned char* b) { b[0] = ReadByte(s[0]); }

void StoreByte0(const States& s, unsigned char* b) {
    Write(s[0], b[0]);
    b[0] = ReadByte(s[0]);
}

// Accepts 0x80 for off and 0x81 for on, stored as 0 and 1. Any other byte is refused and the state
// stays as it was.
void Switch(const States& s, unsigned char* b) {
    if (b[0] != 0x80 && b[0] != 0x81) {
        b[0] = kRefused;
        return;
    }
    Write(s[0], b[0] - 0x80u);
    b[0] = ReadByte(s[0]);
}

// Byte 0 decides whether to write and byte 1 carries the value: 81 81 and 81 01 both store 1. Any
// other byte 0 only reads.
void ReadSet(const States& s, unsigned char* b) {
    if (b[0] == 0x81) Write(s[0], OnOffValue(b[1]));
    b[0] = ReadByte(s[0]);
}

// iSCT replies its state in byte 1 (byte 0 carries it too).
void IsctReadSet(const States& s, unsigned char* b) {
    ReadSet(s, b);
    b[1] = b[0];
}

void ModelName(const States&, unsigned char* b) {
    std::string text = ovel::Narrow(simnb::GetString(kComponent, L"ModelName", kDefaultModelName), CP_ACP);
    // Cut to 15 characters so that the terminator copied below still fits in the 16 bytes.
    if (text.size() > kModelNameBytes - 1) text.resize(kModelNameBytes - 1);
    memcpy(b, text.c_str(), text.size() + 1);
}

void SilentWrite(const States& s, unsigned char* b) {
    Write(s[0], b[0]);
    // The option comes from byte 2; byte 1 is ignored, and only the mode is replied.
    Write(s[1], b[2]);
    b[0] = ReadByte(s[0]);
}

void DeviceRead(const States& s, unsigned char* b) {
    for (int i = 0; i < 5; ++i) b[i] = ReadByte(s[i]);
}

// A 2 leaves that device alone. With the default states, the request 0 2 2 2 2 switches off only
// the wireless LAN and replies 0 2 1 1 1.
void DeviceWrite(const States& s, unsigned char* b) {
    for (int i = 0; i < 5; ++i)
        if (b[i] != 2) Write(s[i], b[i]);
    DeviceRead(s, b);
}

void FastStartFlags(const States& s, unsigned char* b) {
    b[0] = 0;
    b[1] = ReadByte(s[0]);
}

void WirelessPower(const States& s, unsigned char* b) {
    DWORD state = Read(s[0]);
    // A stored state of 2 cannot be switched. Otherwise 0x81 stores 1 and 0x82 stores 0, and other
    // bytes only read.
    if (state != 2 && (b[0] == 0x81 || b[0] == 0x82)) Write(s[0], b[0] == 0x81 ? 1 : 0);
    b[0] = ReadByte(s[0]);
    b[1] = b[2] = 0;
}

// Fills ten bytes, two per meter with the low byte first: 0x1234 becomes 34 12.
void PowerMeter(const States& s, unsigned char* b) {
    for (int i = 0; i < 5; ++i) {
        DWORD w = Read(s[i]);
        b[2 * i] = static_cast<unsigned char>(w & 0xFF);
        b[2 * i + 1] = static_cast<unsigned char>((w >> 8) & 0xFF);
    }
}

void KeyboardBacklight(const States& s, unsigned char* b) {
    switch (b[0]) {
    case 0x80: b[0] = ReadByte(s[0]); break;
    case 0x81: b[0] = ReadByte(s[1]); b[1] = ReadByte(s[2]); break;
    case 0x82: Write(s[1], b[1]); b[0] = ReadByte(s[1]); break;
    // The stored value is the inverse of the request: byte 1 of 0 stores automatic as 1, anything
    // else stores 0.
    case 0x83: Write(s[3], b[1] == 0 ? 1 : 0); b[0] = 0; break;
    default: b[0] = kRefused; break;
    }
}

void MuteLed(const States& s, unsigned char* b) {
    if (b[0] != 0x81) {
        b[0] = kRefused;
        return;
    }
    Write(s[0], b[1]);
    b[0] = ReadByte(s[0]);
}

// The two commands work on different states: 0x82 stores byte 2 in the first, while 0x80 reads the
// second into byte 2, so a read does not return what was written.
void RadioFlags(const States& s, unsigned char* b) {
    if (b[0] == 0x82) Write(s[0], b[2]);
    else if (b[0] == 0x80) b[2] = ReadByte(s[1]);
    else b[0] = kRefused;
}

void Ffsr(const States& s, unsigned char* b) {
    switch (b[0]) {
    case 0x80: b[0] = ReadByte(s[0]); break;
    case 0x81: b[0] = ReadByte(s[1]); break;
    // Can only clear the state; no command here sets it.
    case 0x82: Write(s[1], 0); b[0] = 0; break;
    default: b[0] = kRefused; break;
    }
}

void FeatureConfig(const States& s, unsigned char* b) {
    if (b[0] == 0x80) Write(s[0], b[1]);
    else b[0] = kRefused;
}

// Codes are unique, so the order of rows does not matter. A state name missing from kDefaults
// would read as 0 until it is written.
const Function kFunctions[] = {
    {0x04, ModelName, {}},
    {0x09, StoreByte0, {L"DisplayManagerEvent"}},
    {0x0B, ReplyState, {L"FeatureFlags"}},
    {0x10, ReplyState, {L"BrightnessLevel"}},
    {0x11, StoreByte0, {L"BrightnessLevel"}},
    {0x2D, ReplyState, {L"LcdBacklight"}},
    {0x2E, StoreByte0, {L"LcdBacklight"}},
    {0x2F, ReplyState, {L"Touchpad"}},
    {0x30, StoreByte0, {L"Touchpad"}},
    {0x31, ReplyState, {L"SilentMode"}},
    {0x32, SilentWrite, {L"SilentMode", L"SilentOption"}},
    {0x65, ReplyState, {L"BatteryLifeExtender"}},
    {0x66, Switch, {L"BatteryLifeExtender"}},
    {0x67, ReplyState, {L"ChargeableUsb"}},
    {0x68, Switch, {L"ChargeableUsb"}},
    {0x69, DeviceRead, {L"Wlan", L"Wwan", L"Bluetooth", L"Webcam", L"Microphone"}},
    {0x6A, DeviceWrite, {L"Wlan", L"Wwan", L"Bluetooth", L"Webcam", L"Microphone"}},
    {0x6D, FastStartFlags, {L"FastStartFlags"}},
    {0x6E, Switch, {L"FastStart"}},
    {0x74, Switch, {L"EcoMode"}},
    {0x75, WirelessPower, {L"WirelessPower"}},
    {0x77, PowerMeter, {L"PowerMeter1", L"PowerMeter2", L"PowerMeter3", L"PowerMeter4", L"PowerMeter5"}},
    {0x78, KeyboardBacklight,
     {L"KeyboardBacklightState", L"KeyboardBacklightLevel", L"KeyboardBacklightMaxLevel", L"KeyboardBacklightAuto"}},
    {0x79, MuteLed, {L"MuteLed"}},
    {0x7A, RadioFlags, {L"AirplaneLed", L"Function7AState"}},
    {0x7F, Ffsr, {L"FfsrAvailable", L"Ffsr"}},
    {0x81, ReadSet, {L"FastBios"}},
    {0x82, ReadSet, {L"FastOn"}},
    {0x84, IsctReadSet, {L"Isct"}},
    {0x86, FeatureConfig, {L"FeatureConfig"}},
};

const Function* Find(int code) {
    for (const auto& f : kFunctions)
        if (f.code == code) return &f;
    return nullptr;
}

// Builds the name of a per-function control, for example Fn6A.Status for function 0x6A.
std::wstring Control(int code, const wchar_t* what) {
    wchar_t name[32];
    swprintf(name, std::size(name), L"Fn%02X.%ls", code & 0xFF, what);
    return name;
}

}  // namespace

// Reads 11 bytes whatever the function, so the buffer must be at least that long. Trailing zeros
// are dropped: function 0x6A with 0 2 2 and zeros after gives "6A: 00 02 02", and an all-zero
// request gives "6A:".
std::wstring FormatCall(int function, const unsigned char* buffer) {
    wchar_t text[8 + 3 * kRecordedBytes];
    int n = swprintf(text, std::size(text), L"%02X:", function & 0xFF);
    int last = kRecordedBytes - 1;
    while (last >= 0 && buffer[last] == 0) --last;
    for (int i = 0; i <= last; ++i) n += swprintf(text + n, std::size(text) - n, L" %02X", buffer[i]);
    return std::wstring(text, n);
}

int CallFunction(int function, unsigned char* buffer) {
    if (!buffer) return kNotSupported;
    // Recorded before the support check and before a handler changes the buffer, so the log also
    // holds unsupported calls and shows the request, not the reply.
    simnb::AppendLine(kComponent, L"Calls", FormatCall(function, buffer));
    const Function* f = Find(function);
    if (!f || simnb::GetDword(kComponent, Control(function, L"Supported"), 1) == 0) return kNotSupported;
    // Probes are answered ahead of the Status and Refuse controls and never reach a handler, so
    // probing changes no state.
    if (tirn::IsProbeRequest(buffer)) {
        const DWORD answer = simnb::GetDword(kComponent, Control(function, L"ProbeAnswer"), tirn::kProbeAnswer);
        buffer[0] = static_cast<unsigned char>(answer & 0xFF);
        buffer[1] = static_cast<unsigned char>((answer >> 8) & 0xFF);
        return 0;
    }
    // A nonzero status becomes the return value, with the buffer left as the caller sent it.
    if (DWORD status = simnb::GetDword(kComponent, Control(function, L"Status"), 0)) return static_cast<int>(status);
    if (simnb::GetDword(kComponent, Control(function, L"Refuse"), 0) == 1) {
        buffer[0] = kRefused;
        return 0;
    }
    // A switch the BIOS answers as done while its state stays as it was.
    if (f->handler == Switch && simnb::GetDword(kComponent, Control(function, L"Keep"), 0) == 1) {
        buffer[0] = ReadByte(f->states[0]);
        return 0;
    }
    f->handler(f->states, buffer);
    return 0;
}

}  // namespace tirnsim
