// tirv_client <boot|speedup> <load|call|probe> [function hex] [request byte hex ...]
//
// A tool process making one request through TirnAccess: loads the record
// with the library rule given, then for "call" makes one Call with the
// request bytes, for "probe" the support probe. Prints
// "load <result> status <status>: <bytes 0-10 in hex>" (call),
// "load <result> supported <0|1>" (probe) or "load <result>". Exit code 0,
// or 2 on bad usage.
#include <ovel/tools/tirn_access.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    using ovel::tools::TirnLibraryRule;
    if (argc < 3) return 2;
    const bool speedup = std::wcscmp(argv[1], L"speedup") == 0;
    if (!speedup && std::wcscmp(argv[1], L"boot") != 0) return 2;
    const bool call = std::wcscmp(argv[2], L"call") == 0;
    const bool probe = std::wcscmp(argv[2], L"probe") == 0;
    if ((call || probe) && argc < 4) return 2;

    ovel::tools::TirnAccess access(speedup ? TirnLibraryRule::SpeedupManager : TirnLibraryRule::FastBootTools);
    const int loaded = access.Load();
    std::printf("load %d", loaded);
    if (call) {
        unsigned char request[ovel::tools::kTirnRequestSize] = {};
        for (int i = 4; i < argc && i - 4 < ovel::tools::kTirnRequestSize; ++i)
            request[i - 4] = static_cast<unsigned char>(std::wcstoul(argv[i], nullptr, 16));
        const int status = access.Call(static_cast<int>(std::wcstoul(argv[3], nullptr, 16)), request);
        std::printf(" status %d:", status);
        for (unsigned char b : request) std::printf(" %02X", b);
    } else if (probe) {
        std::printf(" supported %d", access.IsFunctionSupported(static_cast<int>(std::wcstoul(argv[3], nullptr, 16))));
    }
    std::printf("\n");
    return 0;
}
