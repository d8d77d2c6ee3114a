// TouchCtl: talks to the touch-screen controller through its USB HID bridge.
// Every run reads the controller's information block and object table, asks
// it to report all its states and takes the configuration checksum from the
// command processor's message; then, by its switch, prints the usage and the
// checksum, calibrates or resets the controller, or writes the checksum into
// "cfgcrc.txt" in the current folder. The exit code is always 0.
#include <hidapi.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <thread>

namespace {

constexpr wchar_t kProductName[] = L"Atmel maXTouch Control";
constexpr int kReportSize = 64;
constexpr unsigned char kReportId = 0x01;
constexpr int kTableRoom = 255;
constexpr int kChunkBytes = 60;
constexpr int kReaderPolls = 101;
constexpr std::uint16_t kTableAddress = 7;
constexpr unsigned char kAnswer = 0x00;
constexpr unsigned char kProxyMessage = 0xFA;
constexpr unsigned char kCommandProcessorReportId = 1;
constexpr int kMessageProcessor = 5;
constexpr int kCommandProcessor = 6;
constexpr int kSelfTest = 25;
constexpr int kResetOffset = 0;
constexpr int kCalibrateOffset = 2;
constexpr int kReportAllOffset = 3;

// What the main thread and the reader thread share for one run. Until the
// reader has ended, only the reader uses the device after the first writes.
struct Session {
    hid_device* device = nullptr;
    bool polling = false;
    int objectCount = 0;
    int tableSize = 0;
    unsigned char table[kTableRoom] = {};
    int tableReceived = 0;
    std::uint16_t messageProcessor = 0;
    std::uint16_t commandProcessor = 0;
    std::uint16_t selfTest = 0;
    std::uint32_t tableChecksum = 0;
    std::uint32_t configChecksum = 0;
};

void Write(Session& s, const unsigned char* bytes, int count) {
    unsigned char report[kReportSize] = {};
    std::memcpy(report, bytes, static_cast<std::size_t>(count));
    hid_write(s.device, report, kReportSize);
}

// Bus transfer: `writeCount` bytes to the controller (2: the address, 3: the
// address and `data`), then `readCount` bytes back.
void Transfer(Session& s, unsigned char writeCount, unsigned char readCount, std::uint16_t address,
              unsigned char data = 0) {
    const unsigned char report[] = {kReportId, 0x51, writeCount, readCount,
                                    static_cast<unsigned char>(address & 0xFF),
                                    static_cast<unsigned char>(address >> 8), data};
    Write(s, report, writeCount == 3 ? 7 : 6);
}

void ReadChunk(Session& s, std::uint16_t address, int length) {
    Transfer(s, 2, static_cast<unsigned char>(length), address);
}

// One byte of value 1 at `address`.
void WriteOne(Session& s, std::uint16_t address) {
    const unsigned char report[] = {kReportId, 0x51, 0x03, 0x00, static_cast<unsigned char>(address & 0xFF),
                                    static_cast<unsigned char>(address >> 8), 0x01};
    std::printf("[*] WriteMemory: %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx %02hhx\n", report[0], report[1],
                report[2], report[3], report[4], report[5], report[6]);
    Write(s, report, 7);
}

void OnInformationBlock(Session& s, const unsigned char* data) {
    std::printf("[+] Family %X, Variant: %X, Ver: %X, Build %X \n", data[0], data[1], data[2], data[3]);
    s.objectCount = data[6];
    s.tableSize = 6 * s.objectCount + 3;
    std::printf("[+] Total Table Size: %d\n", s.tableSize);
    s.tableReceived = 0;
    s.tableChecksum = 0;
    // At most three chunks: a larger table is not read whole.
    ReadChunk(s, kTableAddress, s.tableSize < kChunkBytes ? s.tableSize : kChunkBytes);
    if (s.tableSize > kChunkBytes) {
        const int second = s.tableSize - kChunkBytes;
        ReadChunk(s, kTableAddress + kChunkBytes, second < kChunkBytes ? second : kChunkBytes);
    }
    if (s.tableSize > 2 * kChunkBytes) ReadChunk(s, kTableAddress + 2 * kChunkBytes, s.tableSize - 2 * kChunkBytes);
}

void OnTable(Session& s) {
    for (int i = 0; i < s.objectCount; ++i) {
        const unsigned char* entry = s.table + 6 * i;
        const std::uint16_t address = static_cast<std::uint16_t>(entry[1] | entry[2] << 8);
        if (entry[0] == kMessageProcessor) s.messageProcessor = address;
        else if (entry[0] == kCommandProcessor) s.commandProcessor = address;
        else if (entry[0] == kSelfTest) s.selfTest = address;
    }
    const unsigned char* crc = s.table + 6 * s.objectCount;
    s.tableChecksum = crc[0] | crc[1] << 8 | static_cast<std::uint32_t>(crc[2]) << 16;
    std::printf("[+] Object Table %d EA, %d Byte Read (CRC:%06X) ", s.objectCount, s.tableReceived,
                static_cast<unsigned>(s.tableChecksum));
    if (s.commandProcessor) WriteOne(s, static_cast<std::uint16_t>(s.commandProcessor + kReportAllOffset));
    if (s.messageProcessor) {
        std::printf("[*] Enter Proxy Mode, Message Addr: %X\n", s.messageProcessor);
        const unsigned char report[] = {kReportId, 0x88, 0x58, 0x02, 0x08,
                                        static_cast<unsigned char>(s.messageProcessor & 0xFF), 0x00};
        Write(s, report, 7);
    }
}

// The reader thread: up to kReaderPolls polls, each ending with a 1 ms sleep.
void ReadReports(Session& s) {
    for (int poll = 0; poll < kReaderPolls; ++poll, ::Sleep(1)) {
        if (!s.polling || !s.device) continue;
        unsigned char report[kReportSize] = {};
        const int n = hid_read(s.device, report, kReportSize);
        if (n == -1) {
            std::printf("Read Error %X, %d\n ", n, n);
            hid_close(s.device);
            s.device = nullptr;
            std::printf("[*] Brdige Detached \n");
            continue;
        }
        if (n <= 2) continue;
        if (report[1] == kAnswer) {
            // The count is what the report holds and what the table has room for.
            int count = report[2];
            if (count > n - 3) count = n - 3;
            if (count == 7 && n >= 10) {
                OnInformationBlock(s, report + 3);
                continue;
            }
            if (count > kTableRoom - s.tableReceived) count = kTableRoom - s.tableReceived;
            if (count > 0) {
                std::memcpy(s.table + s.tableReceived, report + 3, static_cast<std::size_t>(count));
                s.tableReceived += count;
            }
            if (s.tableSize > 0 && s.tableReceived == s.tableSize) OnTable(s);
        } else if (report[1] == kProxyMessage && n >= 8 && report[3] == kCommandProcessorReportId) {
            s.configChecksum = report[5] | report[6] << 8 | static_cast<std::uint32_t>(report[7]) << 16;
            std::printf("[*] Exit Proxy Mode\n");
            const unsigned char exit[] = {kReportId, 0x86};
            Write(s, exit, 2);
            s.polling = false;
            return;
        }
    }
}

// Opens the last bridge the enumeration names; none when an open fails.
hid_device* OpenBridge() {
    hid_device* device = nullptr;
    hid_device_info* devices = hid_enumerate(0, 0);
    for (hid_device_info* d = devices; d; d = d->next) {
        std::printf("[-] HID Device Found\n");
        std::printf("[-] Type: %X %X\n", d->vendor_id, d->product_id);
        std::printf("[-] Path: %s \n", d->path);
        std::printf("[-] Manufacturer: %ls\n", d->manufacturer_string ? d->manufacturer_string : L"");
        std::printf("[-] Product:      %ls\n", d->product_string ? d->product_string : L"");
        std::printf("[-] Release:      %X\n", d->release_number);
        if (!d->product_string || std::wcscmp(d->product_string, kProductName) != 0) continue;
        char path[256] = {};
        const std::size_t length = d->path ? std::strlen(d->path) : 0;
        hid_device* opened = nullptr;
        // A path longer than the buffer is not opened cut short.
        if (length < sizeof path) {
            std::memcpy(path, d->path, length);
            opened = hid_open_path(path);
        }
        if (!opened) {
            std::printf("[-] Unable to open mXT Touch Control Device\n");
            if (device) hid_close(device);
            device = nullptr;
            break;
        }
        std::printf("[+] Open Atmel maXTouch Control Device\n");
        if (device) hid_close(device);
        device = opened;
    }
    hid_free_enumeration(devices);
    if (device) hid_set_nonblocking(device, 1);
    return device;
}

void ActOnSwitch(Session& s, int argc, wchar_t** argv) {
    const bool canWrite = s.device && s.commandProcessor;
    if (argc < 2) {
        std::printf("\n========================================\n");
        std::printf("Usage:\n\n");
        std::printf("\t-c : Calibrate\n");
        std::printf("\t-r : Reset\n");
        std::printf("CFG Checksum: 0x%06x\n", static_cast<unsigned>(s.configChecksum));
        return;
    }
    if (std::wcslen(argv[1]) < 2) return;
    switch (argv[1][1]) {
    case L'c':
    case L'C':
        std::printf("\n\n[*] Calibrate!!!\n");
        if (canWrite) WriteOne(s, static_cast<std::uint16_t>(s.commandProcessor + kCalibrateOffset));
        break;
    case L'r':
    case L'R':
        std::printf("\n\n[*] Reset!!!\n");
        if (canWrite) WriteOne(s, static_cast<std::uint16_t>(s.commandProcessor + kResetOffset));
        break;
    case L'f':
    case L'F':
        if (FILE* file = std::fopen("cfgcrc.txt", "w")) {
            std::fprintf(file, "%06x", static_cast<unsigned>(s.configChecksum));
            std::fclose(file);
        }
        break;
    default:
        break;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Session s;
    s.device = OpenBridge();
    if (!s.device) {
        std::printf("\n[!] No Atmel maXTouch Control Device !!!\n");
        return 0;
    }
    s.polling = true;
    std::thread reader;
    try {
        reader = std::thread(ReadReports, std::ref(s));
    } catch (...) {
        std::printf("[!] Reader thread not started\n");
    }
    const unsigned char setupFirst[] = {kReportId, 0x80, 0x00, 0x5B};
    Write(s, setupFirst, 4);
    Transfer(s, 2, 0, 0);
    const unsigned char setupSecond[] = {kReportId, 0x80, 0x20, 0x5B, 0x00, 0x00};
    Write(s, setupSecond, 6);
    Transfer(s, 2, 7, 0);
    if (reader.joinable()) reader.join();
    // Only now are the reader's results (and whether the device is still open) read.
    ActOnSwitch(s, argc, argv);
    std::fflush(stdout);
    if (s.device) hid_close(s.device);
    return 0;
}
