// The engine's BIOS-interface access from a process of its own.
//
//   tirn_client load                      Load; exit code = loaded (0 or 1)
//   tirn_client call <fn hex> [byte hex]  Load and one Call; prints
//                                         "<status>: <reply bytes 0-10>"
//   tirn_client fastbios <0|1>            Load and SetFastBiosMode; exit code 1 on success
//   tirn_client wait=<ms> <mode> ...      the same with that semaphore wait
#include <ovelcmd/engine/tirn_interface.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wcsncmp(argv[1], L"wait=", 5) == 0) {
        ovelcmd::SetTirnSemaphoreWait(static_cast<DWORD>(std::wcstoul(argv[1] + 5, nullptr, 10)));
        --argc;
        ++argv;
    }
    if (argc < 2) return 2;
    const std::wstring mode = argv[1];
    ovelcmd::TirnInterface tirn;
    const int loaded = tirn.Load();
    if (mode == L"load") return loaded;
    if (mode == L"call" && argc >= 3) {
        unsigned char buffer[ovelcmd::kTirnBufferSize] = {};
        for (int i = 3; i < argc && i - 3 < ovelcmd::kTirnBufferSize; ++i)
            buffer[i - 3] = static_cast<unsigned char>(std::wcstoul(argv[i], nullptr, 16));
        const int status = tirn.Call(static_cast<int>(std::wcstoul(argv[2], nullptr, 16)), buffer);
        std::printf("%d:", status);
        for (int i = 0; i < 11; ++i) std::printf(" %02X", buffer[i]);
        std::printf("\n");
        return 0;
    }
    if (mode == L"fastbios" && argc >= 3) return tirn.SetFastBiosMode(std::wcstol(argv[2], nullptr, 10) != 0) ? 1 : 0;
    return 2;
}
