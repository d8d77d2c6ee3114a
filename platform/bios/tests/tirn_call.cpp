// tirn_call <library> <function hex> [request byte hex ...]
//
// Loads a BIOS-interface library by name as the suite does, makes one
// CallBIOSInterface with a zeroed 16-byte buffer holding the request bytes and
// prints "<status>: <reply bytes 0-10 in hex>". Exit code 0, or 2 on bad usage
// and 3 when the library or its entry point is missing.
#include <ovel/tirn/entry_points.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 3) {
        fwprintf(stderr, L"usage: tirn_call <library> <function hex> [byte hex ...]\n");
        return 2;
    }
    unsigned char buffer[16] = {};
    for (int i = 3; i < argc && i - 3 < 16; ++i) buffer[i - 3] = static_cast<unsigned char>(wcstoul(argv[i], nullptr, 16));
    HMODULE lib = ::LoadLibraryW(argv[1]);
    if (!lib) return 3;
    auto call = reinterpret_cast<CallBIOSInterfaceFn>(reinterpret_cast<void*>(::GetProcAddress(lib, "CallBIOSInterface")));
    if (!call) return 3;
    int status = call(static_cast<int>(wcstoul(argv[2], nullptr, 16)), buffer);
    printf("%d:", status);
    for (int i = 0; i < 11; ++i) printf(" %02X", buffer[i]);
    printf("\n");
    ::FreeLibrary(lib);
    return 0;
}
