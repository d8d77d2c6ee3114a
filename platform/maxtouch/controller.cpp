/*
 * Simulates a touch controller behind a USB HID bridge, with named pipes in place of the device.
 * StartBridge runs in the program and launches mxtbridge.exe, which calls ServeBridge with that
 * program's id; both sides build the pipe and event names from the id. ServeBridge creates the
 * pipe instances, gives each a thread, signals that it is ready and then waits for the program to
 * end. Each connection works on its own fresh memory image, while settings and the log of reads
 * and writes go through the shared simnb state.
 */
#include "controller.h"

#include <simnb/state.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace mxtsim {

namespace {

constexpr int kObjectSize = 10;
constexpr int kPipeInstances = 4;
constexpr unsigned char kReportId = 0x01;
constexpr unsigned char kCommandProcessor = 6;
constexpr int kReportAllOffset = 3;

// Object types of the table in order; later objects get types from 71 on.
// Only the command processor (6) has a report id, so its messages carry 1.
constexpr unsigned char kTypes[] = {37, 5, 6, 38, 7, 8, 9, 15, 18, 19, 25, 40, 42, 46, 47, 55, 56, 61, 62, 70};

// The mask keeps the count within the single byte that holds it in the information block.
int ObjectCount() { return static_cast<int>(simnb::GetDword(kComponent, L"Objects", 20) & 0xFF); }

// Objects follow 7 information bytes, 6 bytes per table entry and 3 checksum bytes. With 20
// objects the first starts at 7 + 120 + 3 = 130. An index equal to the count gives the end of the
// memory, here 330, which MemoryImage uses as its size.
std::uint16_t ObjectAddress(int objectCount, int index) {
    return static_cast<std::uint16_t>(7 + 6 * objectCount + 3 + kObjectSize * index);
}

// Type 6 is third in the table, so 20 objects put it at 130 + 2 * 10 = 150. With fewer than three
// objects there is none and the result is 0.
std::uint16_t CommandProcessorAddress(int objectCount) {
    for (int i = 0; i < objectCount && i < static_cast<int>(sizeof kTypes); ++i)
        if (kTypes[i] == kCommandProcessor) return ObjectAddress(objectCount, i);
    return 0;
}

std::wstring Hex(unsigned value, int digits) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%0*X", digits, value);
    return text;
}

// One program's connection to the bridge.
class Connection {
public:
    // memory_ is built from objects_, so objects_ must stay declared before it. The count is read
    // once per connection, which keeps later address calculations in step with the image.
    explicit Connection(HANDLE pipe) : pipe_(pipe), objects_(ObjectCount()), memory_(MemoryImage(objects_)) {
        failAfter_ = simnb::GetDword(kComponent, L"FailAfter");
    }

    // Serves output reports until the program closes or the bridge is unplugged.
    void Serve() {
        unsigned char report[kReportSize];
        DWORD read = 0;
        while (!unplugged_ && ::ReadFile(pipe_, report, sizeof report, &read, nullptr) && read > 0) {
            // The command is in byte 1, so a one-byte read carries none.
            if (read < 2) continue;
            if (report[1] == 0x51) Transfer(report);
            else if (report[1] == 0x88) EnterProxy();
            else if (report[1] == 0x86) proxy_ = false;
        }
    }

private:
    // Byte 2 counts the bytes to write, including the two address bytes, and byte 3 the bytes to
    // read. Bytes 4 and 5 hold the address, low byte first, and byte 6 the one data byte that is
    // stored.
    void Transfer(const unsigned char* report) {
        const int writeCount = report[2];
        const int readCount = report[3];
        // The address is kept between reports, so a report with a write count of 0 reads from the
        // last one given. Reading does not advance it.
        if (writeCount >= 2) address_ = static_cast<std::uint16_t>(report[4] | report[5] << 8);
        if (writeCount >= 3) {
            simnb::AppendLine(kComponent, L"Writes", Hex(address_, 4) + L"=" + Hex(report[6], 2));
            // A write past the image is logged but not stored.
            if (address_ < memory_.size()) memory_[address_] = report[6];
            // With 20 objects this is address 153, logged as "0099".
            if (address_ == CommandProcessorAddress(objects_) + kReportAllOffset) {
                // The request is remembered until proxy mode is on, so the write and EnterProxy
                // may come in either order. Sending clears it, so one write yields at most one
                // message.
                reportAll_ = true;
                if (proxy_) SendMessageOfCommandProcessor();
            }
        }
        if (readCount > 0) {
            simnb::AppendLine(kComponent, L"Reads", Hex(address_, 4) + L"+" + std::to_wstring(readCount));
            unsigned char answer[kReportSize] = {kReportId, 0x00, static_cast<unsigned char>(readCount)};
            // Stops at the end of the report, which has room for kReportSize - 3 data bytes.
            for (int i = 0; i < readCount && 3 + i < kReportSize; ++i) {
                // Widened before adding, so an address near 0xFFFF runs past the image and reads
                // as 0 instead of wrapping to the start.
                const std::size_t at = static_cast<std::size_t>(address_) + static_cast<std::size_t>(i);
                answer[3 + i] = at < memory_.size() ? memory_[at] : 0;
            }
            Send(answer);
        }
    }

    void EnterProxy() {
        proxy_ = true;
        if (reportAll_) SendMessageOfCommandProcessor();
    }

    void SendMessageOfCommandProcessor() {
        // Cleared before the NoMessage test, so a suppressed message is dropped and not sent
        // later.
        reportAll_ = false;
        if (simnb::GetDword(kComponent, L"NoMessage", 0)) return;
        const DWORD checksum = simnb::GetDword(kComponent, L"ConfigChecksum", 0);
        // The checksum goes out low byte first: 0x123456 becomes 56 34 12.
        const unsigned char message[kReportSize] = {kReportId,
                                                    0xFA,
                                                    0x00,
                                                    0x01,  // the command processor's report id
                                                    0x00,  // status
                                                    static_cast<unsigned char>(checksum & 0xFF),
                                                    static_cast<unsigned char>((checksum >> 8) & 0xFF),
                                                    static_cast<unsigned char>((checksum >> 16) & 0xFF)};
        Send(message);
    }

    void Send(const unsigned char* report) {
        if (unplugged_) return;
        // With FailAfter 2 two reports go out, and the third attempt disconnects the pipe instead.
        // The unplugged flag then also ends the loop in Serve.
        if (failAfter_ && sent_ >= *failAfter_) {
            unplugged_ = true;
            ::DisconnectNamedPipe(pipe_);
            return;
        }
        DWORD written = 0;
        ::WriteFile(pipe_, report, kReportSize, &written, nullptr);
        ++sent_;
    }

    HANDLE pipe_;
    int objects_;
    std::vector<unsigned char> memory_;
    std::optional<DWORD> failAfter_;
    std::uint16_t address_ = 0;
    bool proxy_ = false;
    bool reportAll_ = false;
    bool unplugged_ = false;
    DWORD sent_ = 0;
};

// Atomic because the instance threads change it while ServeBridge polls it after the program has
// ended.
std::atomic<int> g_connections{0};

std::wstring PipeName(DWORD programId) { return L"\\\\.\\pipe\\ovel-mxt-" + std::to_wstring(programId); }
std::wstring ReadyEventName(DWORD programId) { return L"Local\\ovel-mxt-ready-" + std::to_wstring(programId); }

// One pipe instance, connected again after each program's connection ends.
void ServeInstance(HANDLE pipe) {
    for (;;) {
        // ERROR_PIPE_CONNECTED means a program opened the pipe before this call, which counts as a
        // connection.
        if (!::ConnectNamedPipe(pipe, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) {
            ::DisconnectNamedPipe(pipe);  // a program that closed before the connection was seen
            ::Sleep(10);
            continue;
        }
        ++g_connections;
        // A new Connection each time, so memory writes, proxy mode and the sent count do not carry
        // over to the next one.
        Connection(pipe).Serve();
        ::DisconnectNamedPipe(pipe);
        --g_connections;
    }
}

}  // namespace

std::wstring DevicePath(DWORD programId) {
    if (simnb::GetDword(kComponent, L"Absent", 0)) return {};
    std::wstring path = PipeName(programId);
    const DWORD padding = simnb::GetDword(kComponent, L"PathPadding", 0) & 0xFFF;
    std::wstring steps;
    // Each step is 5 characters long and cancels itself out, so the path grows but still names the
    // same pipe. A padding of 12 gives two steps, 10 characters.
    for (DWORD i = 0; i < padding / 5; ++i) steps += L"x\\..\\";
    return path.insert(9, steps);  // after "\\.\pipe\"
}

void StartBridge() {
    static std::once_flag once;
    // Threads that call at the same time wait here until the first has finished. An absent device
    // also uses up the one attempt, so clearing Absent later does not start the bridge in this
    // process.
    std::call_once(once, [] {
        const DWORD self = ::GetCurrentProcessId();
        if (DevicePath(self).empty()) return;
        // Found by the address of StartBridge, so this is the module containing this code and not
        // necessarily the program. mxtbridge.exe is expected in the same folder.
        HMODULE module = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&StartBridge), &module);
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(module, path, MAX_PATH);
        std::wstring host = path;
        host = host.substr(0, host.find_last_of(L'\\') + 1) + L"mxtbridge.exe";
        // Created before the process starts, because ServeBridge only opens the event. Manual
        // reset keeps the signal set even if it comes before the wait.
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, ReadyEventName(self).c_str());
        std::wstring line = L"\"" + host + L"\" " + std::to_wstring(self);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        // CreateProcessW may write to its command line, hence the modifiable buffer.
        if (::CreateProcessW(host.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &si, &pi)) {
            // Waiting for the process too ends the wait early when the bridge quits before
            // signalling; otherwise it lasts at most 10 seconds.
            HANDLE waits[] = {ready, pi.hProcess};
            ::WaitForMultipleObjects(2, waits, FALSE, 10000);
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
        }
        if (ready) ::CloseHandle(ready);
    });
}

int ServeBridge(DWORD programId) {
    HANDLE program = ::OpenProcess(SYNCHRONIZE, FALSE, programId);
    if (!program) return 1;
    // Every instance exists before the program looks: an enumeration and an
    // open follow each other closely.
    const std::wstring name = PipeName(programId);
    for (int i = 0; i < kPipeInstances; ++i) {
        HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, kPipeInstances,
                                         64 * kReportSize, 64 * kReportSize, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) return 1;
        // ServeInstance never returns, so the threads are detached and end with the bridge
        // process.
        std::thread(ServeInstance, pipe).detach();
    }
    if (HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, ReadyEventName(programId).c_str())) {
        ::SetEvent(ready);
        ::CloseHandle(ready);
    }
    ::WaitForSingleObject(program, 120000);
    ::CloseHandle(program);
    // The program's last reports may still be in the pipe.
    for (int i = 0; i < 200 && g_connections > 0; ++i) ::Sleep(10);
    return 0;
}

std::uint32_t TableChecksum(const unsigned char* data, std::size_t size) {
    // The controller family's 24-bit checksum: two bytes at a time (the last
    // odd byte with a zero), polynomial 0x80001B.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; i += 2) {
        // The first byte is the low half: A2 00 gives 0x00A2.
        const std::uint32_t pair = data[i] | (i + 1 < size ? data[i + 1] : 0u) << 8;
        std::uint32_t result = (crc << 1) ^ pair;
        // A bit shifted out into position 24 is folded back with the polynomial, and the mask
        // below keeps 24 bits.
        if (result & 0x1000000) result ^= 0x80001B;
        crc = result & 0xFFFFFF;
    }
    return crc;
}

std::vector<unsigned char> MemoryImage(int objectCount) {
    std::vector<unsigned char> memory(static_cast<std::size_t>(ObjectAddress(objectCount, objectCount)), 0);
    const unsigned char info[] = {0xA2, 0x00, 0x10, 0xAA, 24, 14, static_cast<unsigned char>(objectCount)};
    std::memcpy(memory.data(), info, sizeof info);
    for (int i = 0; i < objectCount; ++i) {
        unsigned char* entry = memory.data() + 7 + 6 * i;
        // Past the fixed types the numbering goes on from 71, so index 20 gets 71 and index 21
        // gets 72.
        const unsigned char type =
            i < static_cast<int>(sizeof kTypes) ? kTypes[i] : static_cast<unsigned char>(71 + i - sizeof kTypes);
        const std::uint16_t start = ObjectAddress(objectCount, i);
        entry[0] = type;
        entry[1] = static_cast<unsigned char>(start & 0xFF);
        entry[2] = static_cast<unsigned char>(start >> 8);
        // The table stores the size less one, so 9 stands for 10 bytes.
        entry[3] = kObjectSize - 1;
        entry[4] = 0;
        entry[5] = type == kCommandProcessor ? 1 : 0;
    }
    const std::size_t tableEnd = 7 + 6 * static_cast<std::size_t>(objectCount);
    // Must come after the table is filled, as it covers the information block and all entries. The
    // objects lie outside it, so writes to them leave it valid.
    const std::uint32_t crc = TableChecksum(memory.data(), tableEnd);
    memory[tableEnd] = static_cast<unsigned char>(crc & 0xFF);
    memory[tableEnd + 1] = static_cast<unsigned char>((crc >> 8) & 0xFF);
    memory[tableEnd + 2] = static_cast<unsigned char>((crc >> 16) & 0xFF);
    return memory;
}

}  // namespace mxtsim
