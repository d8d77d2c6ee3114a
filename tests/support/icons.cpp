/*
 * Compares the icons a window of another process shows with those stored in a program file.
 * ReadWindowIcons shares a request mapping with that process, makes it load the probe library and
 * collects the pictures the probe writes. IconDifference takes that result, renders the program's
 * own icons through the same WritePicture, and describes each mismatch in text. Pictures are
 * size-and-hash strings, so equal strings stand for equal images.
 */
#include <testsupport/icons.h>

#include <testsupport/process.h>

#include "icon_probe/icon_probe.h"

#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <cstring>
#include <vector>

namespace testsupport {

namespace {

// Mapped as data: none of the program's code runs, and only its resources are of use. Resource
// pointers stay valid only while the returned module lives.
ovel::UniqueModule LoadProgramImage(const std::wstring& program) {
    return ovel::UniqueModule(
        ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// The widths of the images of icon resource `id` of a program file, in the
// group's order; empty when it has no such icon.
std::vector<int> IconImageWidths(const std::wstring& program, UINT id) {
    std::vector<int> widths;
    const ovel::UniqueModule image = LoadProgramImage(program);
    HRSRC group = image ? ::FindResourceW(image.get(), MAKEINTRESOURCEW(id), RT_GROUP_ICON) : nullptr;
    const auto* directory = group ? static_cast<const BYTE*>(::LockResource(::LoadResource(image.get(), group)))
                                  : nullptr;
    if (!directory) return widths;
    // A 6-byte header ending in the count, then 14 bytes per image, its
    // width in the first (0 for 256).
    const int count = directory[4] | directory[5] << 8;
    // With count bytes 2 and 0 there are two images, whose widths are read at offsets 6 and 20.
    for (int i = 0; i < count; ++i) widths.push_back(directory[6 + 14 * i] ? directory[6 + 14 * i] : 256);
    return widths;
}

// The picture of the `size`-pixel image of icon resource `id` of a program
// file.
std::wstring ProgramIconPicture(const std::wstring& program, UINT id, int size) {
    const ovel::UniqueModule image = LoadProgramImage(program);
    if (!image) return {};
    // LoadImageW scales another image when none has this size, so a picture alone does not prove
    // that the size exists; IconDifference checks the widths separately.
    const ovel::UniqueIcon icon(
        static_cast<HICON>(::LoadImageW(image.get(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
    wchar_t text[iconprobe::kPictureChars];
    iconprobe::WritePicture(icon.get(), text);
    return text;
}

}  // namespace

std::optional<WindowIconPictures> ReadWindowIcons(HWND window, DWORD timeout_ms) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    ovel::UniqueHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
    // The process id stays 0 when the window does not exist.
    if (!pid || !process) return std::nullopt;
    wchar_t name[64];
    // The probe builds the same name from its own process id, so this must use the target's id,
    // and the mapping must be filled in before the thread starts.
    std::swprintf(name, 64, iconprobe::kMappingFormat, pid);
    ovel::UniqueHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                    sizeof(iconprobe::Request), name));
    if (!mapping) return std::nullopt;
    const ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof(iconprobe::Request)));
    if (!view) return std::nullopt;
    auto* request = static_cast<iconprobe::Request*>(view.get());
    // Zeroed, so that a picture the probe never writes reads as "", the same as no icon.
    std::memset(request, 0, sizeof *request);
    request->window = reinterpret_cast<ULONG_PTR>(window);

    // The probe's path in the process, for its LoadLibraryW (kernel32 sits at
    // one address in every process).
    const std::wstring probe = SuiteDir() + L"IconProbe.dll";
    // Counts the terminating null, which LoadLibraryW needs to find the end of the path.
    const SIZE_T bytes = (probe.size() + 1) * sizeof(wchar_t);
    void* remote = ::VirtualAllocEx(process.get(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    bool ran = false;
    if (remote && ::WriteProcessMemory(process.get(), remote, probe.c_str(), bytes, nullptr)) {
        // LoadLibraryW takes one pointer, as a thread routine does, so the remote thread can start
        // directly in it with the path as its argument.
        auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
        ovel::UniqueHandle thread(::CreateRemoteThread(process.get(), nullptr, 0, load, remote, 0, nullptr));
        // The probe answers inside DllMain, so the pictures are written by the time the thread
        // ends. The exit code is not consulted: the probe refuses to stay loaded, which makes
        // LoadLibraryW return null even after a full answer.
        ran = thread && ::WaitForSingleObject(thread.get(), timeout_ms) == WAIT_OBJECT_0;
    }
    if (remote) ::VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
    WindowIconPictures pictures{request->pictures[iconprobe::kWindowBig], request->pictures[iconprobe::kWindowSmall],
                                request->pictures[iconprobe::kClassBig], request->pictures[iconprobe::kClassSmall]};
    if (!ran) return std::nullopt;
    return pictures;
}

// An empty result means that everything matched. Mismatches are appended one after another, so one
// call reports them all.
std::string IconDifference(const std::optional<WindowIconPictures>& shown, const std::wstring& program, UINT id,
                           bool withClass) {
    std::string difference;
    const auto compare = [&](const char* what, const std::wstring& seen, const std::wstring& expected) {
        if (seen != expected)
            difference += std::string(what) + " " + ovel::Narrow(seen) + " is not " + ovel::Narrow(expected) + "; ";
    };
    const std::vector<int> widths = IconImageWidths(program, id);
    // Order counts too: a group listing 32 before 16 is reported.
    if (widths != std::vector<int>{16, 32}) {
        difference += "icon " + std::to_string(id) + " holds the widths";
        for (int width : widths) difference += " " + std::to_string(width);
        difference += ", not 16 and 32; ";
    }
    // Keeps any complaint about the widths, which needs only the program file.
    if (!shown) return difference + "the probe did not run";
    const std::wstring big = ProgramIconPicture(program, id, 32), little = ProgramIconPicture(program, id, 16);
    compare("the window's big icon", shown->windowBig, big);
    compare("the window's small icon", shown->windowSmall, little);
    // The class icons are compared only on request; the window's own are compared whenever the
    // probe ran.
    if (withClass) {
        compare("the class's big icon", shown->classBig, big);
        compare("the class's small icon", shown->classSmall, little);
    }
    return difference;
}

}  // namespace testsupport
