// NVAPI of the simulated notebook ("nvapi64.dll", "nvapi.dll" for 32-bit
// processes): one export, nvapi_QueryInterface, hands out the functions by
// the ids the engine uses. Views switch the topology.
// Component "NvApi": Calls, Absent, <Call>Results (statuses; see gfxsim.h), and
//   Missing           lines of function names whose ids are refused
//   DisplayHandles    number of display handles (default 1)
//   Gpus              number of physical GPUs (default 1)
//   ConnectedOutputs, ActiveOutputs   output masks answered instead of the topology's
//   HCloneNodes       node count of the hybrid clone topology (set by SetHCloneTopology)
#include "gfxsim.h"

#include <ovel/gfx/gfx_interfaces.h>
#include <simnb/state.h>

#include <cwchar>
#include <string>

namespace {

using namespace ovelcmd::display::gfx;

constexpr wchar_t kComponent[] = L"NvApi";

// Indexed by display kind. WiDi and DP have no mask; the zero entries add nothing in MaskOf and
// are skipped by KindOfMask.
constexpr uint32_t kMaskOfKind[gfxsim::kKinds] = {kNvMaskLcd, kNvMaskCrt, kNvMaskTv, kNvMaskDvi, kNvMaskHdmi, 0, 0};

// Each call uses up one injected line, if there is one; otherwise the function's own status
// stands.
int Status(const wchar_t* call, int natural) {
    std::optional<long> injected = gfxsim::Injected(kComponent, call);
    return injected ? static_cast<int>(*injected) : natural;
}

void Record(const std::wstring& line) { gfxsim::Record(kComponent, line); }

// The whole mask must equal one entry, so an empty mask or one with further bits set gives -1.
int KindOfMask(uint32_t mask) {
    for (int k = 0; k < gfxsim::kKinds; ++k)
        if (kMaskOfKind[k] && kMaskOfKind[k] == mask) return k;
    return -1;
}

uint32_t MaskOf(unsigned kinds) {
    uint32_t mask = 0;
    for (int k = 0; k < gfxsim::kKinds; ++k)
        if (kinds & (1u << k)) mask |= kMaskOfKind[k];
    return mask;
}

// Handles are plain numbers from 1 to the configured count, so null is never valid. The count is
// read on each call, and lowering it makes the higher handles invalid at once.
bool ValidDisplay(NvHandle display) {
    const auto index = reinterpret_cast<uintptr_t>(display);
    return index >= 1 && index <= simnb::GetDword(kComponent, L"DisplayHandles", 1);
}

int __cdecl Initialize() {
    Record(L"NvAPI_Initialize");
    return Status(L"NvAPI_Initialize", kNvStatusOk);
}

int __cdecl Unload() {
    Record(L"NvAPI_Unload");
    return kNvStatusOk;
}

// Adds 1 to the index so that the first handle is not null. With two handles configured, indexes 0
// and 1 give 1 and 2, and index 2 ends the enumeration.
int __cdecl EnumNvidiaDisplayHandle(uint32_t index, NvHandle* handle) {
    if (!handle) return kNvStatusError;
    if (index >= simnb::GetDword(kComponent, L"DisplayHandles", 1)) return -7;  // end of the enumeration
    *handle = reinterpret_cast<NvHandle>(static_cast<uintptr_t>(index + 1));
    return kNvStatusOk;
}

int __cdecl GetDisplayDriverVersion(NvHandle display, NvDriverVersion* version) {
    if (!version || version->version != 0x1008c) return kNvStatusError;
    if (!ValidDisplay(display)) return kNvStatusInvalidHandle;
    version->driverVersion = 30000;
    return kNvStatusOk;
}

int __cdecl EnumPhysicalGPUs(NvHandle* gpus, uint32_t* count) {
    if (!gpus || !count) return kNvStatusError;
    *count = simnb::GetDword(kComponent, L"Gpus", 1);
    // GPU handles start at 0x100, which keeps them apart from the small display handles: two GPUs
    // give 0x100 and 0x101. No more than 64 are written, so the caller's array needs room for up
    // to that many.
    for (uint32_t i = 0; i < *count && i < 64; ++i) gpus[i] = reinterpret_cast<NvHandle>(static_cast<uintptr_t>(0x100 + i));
    return Status(L"NvAPI_EnumPhysicalGPUs", kNvStatusOk);
}

// The GPU handle is ignored, so with several GPUs each reports the same outputs. A configured mask
// replaces the topology's entirely; it is not merged with it. GpuGetActiveOutputs works the same
// way.
int __cdecl GpuGetConnectedOutputs(NvHandle, uint32_t* mask) {
    if (!mask) return kNvStatusError;
    *mask = simnb::GetDword(kComponent, L"ConnectedOutputs", MaskOf(gfxsim::ConnectedKinds()));
    return Status(L"NvAPI_GPU_GetConnectedOutputs", kNvStatusOk);
}

int __cdecl GpuGetActiveOutputs(NvHandle, uint32_t* mask) {
    if (!mask) return kNvStatusError;
    *mask = simnb::GetDword(kComponent, L"ActiveOutputs", MaskOf(gfxsim::ActiveKinds()));
    return Status(L"NvAPI_GPU_GetActiveOutputs", kNvStatusOk);
}

int __cdecl SetView(NvHandle display, NvViewTargetInfo* view, int mode) {
    if (!view) return kNvStatusError;
    wchar_t line[160];
    // Both targets are logged whatever `count` says, so the call line also shows what the caller
    // left in an unused second target.
    swprintf(line, 160, L"NvAPI_SetView %u mode=%d count=%u [0x%x h%u f%u] [0x%x h%u f%u]",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(display)), mode, view->count,
             view->target[0].deviceMask, view->target[0].head, view->target[0].flags, view->target[1].deviceMask,
             view->target[1].head, view->target[1].flags);
    Record(line);
    // The injected status is taken before the checks and the switch, so an injected result, even a
    // success, leaves the topology as it was.
    if (std::optional<long> injected = gfxsim::Injected(kComponent, L"NvAPI_SetView")) return static_cast<int>(*injected);
    if (!ValidDisplay(display)) return kNvStatusInvalidHandle;
    if (view->version != 0x20020 || view->count < 1 || view->count > 2) return kNvStatusError;
    const int first = KindOfMask(view->target[0].deviceMask);
    const int second = view->count == 2 ? KindOfMask(view->target[1].deviceMask) : -1;
    // A second display is required only with a count of 2; with a count of 1, `second` is -1 by
    // design.
    if (first < 0 || (view->count == 2 && second < 0)) return kNvStatusError;
    bool ok = false;
    // The mode must fit the count: standard takes one target, clone and dual view take two. Any
    // other pairing leaves `ok` false and ends in an error.
    if (mode == kNvViewStandard && view->count == 1) ok = gfxsim::Show(first, -1, false);
    else if (mode == kNvViewClone && view->count == 2) ok = gfxsim::Show(first, second, false);
    else if (mode == kNvViewDualView && view->count == 2) ok = gfxsim::Show(first, second, true);
    return ok ? kNvStatusOk : kNvStatusError;
}

// Rebuilds the view from the topology instead of remembering the last SetView, so switches made
// through the other vendors' components show up too. LCD on device 0 and HDMI on device 1 are
// reported as dual view with two targets, LCD first.
int __cdecl GetView(NvHandle display, NvViewTarget* targets, uint32_t* count, int* mode) {
    if (!targets || !count || !mode) return kNvStatusError;
    if (!ValidDisplay(display)) return kNvStatusInvalidHandle;
    std::vector<int> kinds = gfxsim::KindsOnSource(0);
    std::vector<int> second = gfxsim::KindsOnSource(1);
    *mode = !second.empty() ? kNvViewDualView : kinds.size() > 1 ? kNvViewClone : kNvViewStandard;
    if (!second.empty()) kinds.push_back(second[0]);
    // `*count` comes in as the capacity of `targets` and goes out as the number written. When
    // there is too little room the list is cut short and the call still succeeds.
    const uint32_t room = *count;
    *count = 0;
    for (size_t i = 0; i < kinds.size() && *count < room; ++i) {
        targets[*count] = {kMaskOfKind[kinds[i]], static_cast<uint32_t>(i > 0 && !second.empty()), i == 0 ? 1u : 0u};
        ++*count;
    }
    return kNvStatusOk;
}

int __cdecl GetHCloneTopology(NvHCloneTopology* topology) {
    Record(L"NvAPI_DISP_GetHCloneTopology");
    if (!topology || topology->version != 0x10014) return kNvStatusError;
    const int status = Status(L"NvAPI_DISP_GetHCloneTopology", kNvStatusOk);
    // The node count is filled in only on success; after an injected failure the caller's
    // structure is unchanged.
    if (status == kNvStatusOk) topology->nodeCount = simnb::GetDword(kComponent, L"HCloneNodes", 0);
    return status;
}

int __cdecl SetHCloneTopology(NvHCloneTopology* topology) {
    if (!topology) return kNvStatusError;
    std::wstring line = L"NvAPI_DISP_SetHCloneTopology nodes=" + std::to_wstring(topology->nodeCount);
    if (topology->nodes) {
        const NvHCloneNode& node = topology->nodes[0];
        line += L" paths=" + std::to_wstring(node.pathCount);
        // Logs at most two paths of the first node. The loop condition tests `node.paths` as well,
        // so a node without a path array adds only its path count.
        for (uint32_t p = 0; node.paths && p < node.pathCount && p < 2; ++p) {
            wchar_t text[96];
            const NvHClonePath& path = node.paths[p];
            swprintf(text, 96, L" [0x%x f%u %ux%u fmt%u]", path.word[3], path.word[1] & 3, path.word[4], path.word[5],
                     path.word[6]);
            line += text;
        }
    }
    Record(line);
    const int status = Status(L"NvAPI_DISP_SetHCloneTopology", kNvStatusOk);
    // Only a successful call stores the count, which GetHCloneTopology then reports; an injected
    // failure leaves the former one in place.
    if (status == kNvStatusOk) simnb::SetDword(kComponent, L"HCloneNodes", topology->nodeCount);
    return status;
}

// One function on offer: the id callers ask for, the name that "Missing" lines are compared with,
// and the address. The address has lost its type, so a caller must cast it back to the exact
// signature and calling convention.
struct Entry {
    uint32_t id;
    const wchar_t* name;
    void* function;
};

const Entry kEntries[] = {
    {kNvIdInitialize, L"NvAPI_Initialize", reinterpret_cast<void*>(&Initialize)},
    {kNvIdUnload, L"NvAPI_Unload", reinterpret_cast<void*>(&Unload)},
    {kNvIdEnumNvidiaDisplayHandle, L"NvAPI_EnumNvidiaDisplayHandle", reinterpret_cast<void*>(&EnumNvidiaDisplayHandle)},
    {kNvIdGetDisplayDriverVersion, L"NvAPI_GetDisplayDriverVersion", reinterpret_cast<void*>(&GetDisplayDriverVersion)},
    {kNvIdEnumPhysicalGPUs, L"NvAPI_EnumPhysicalGPUs", reinterpret_cast<void*>(&EnumPhysicalGPUs)},
    {kNvIdGpuGetConnectedOutputs, L"NvAPI_GPU_GetConnectedOutputs", reinterpret_cast<void*>(&GpuGetConnectedOutputs)},
    {kNvIdGpuGetActiveOutputs, L"NvAPI_GPU_GetActiveOutputs", reinterpret_cast<void*>(&GpuGetActiveOutputs)},
    {kNvIdSetView, L"NvAPI_SetView", reinterpret_cast<void*>(&SetView)},
    {kNvIdGetView, L"NvAPI_GetView", reinterpret_cast<void*>(&GetView)},
    {kNvIdDispGetHCloneTopology, L"NvAPI_DISP_GetHCloneTopology", reinterpret_cast<void*>(&GetHCloneTopology)},
    {kNvIdDispSetHCloneTopology, L"NvAPI_DISP_SetHCloneTopology", reinterpret_cast<void*>(&SetHCloneTopology)},
};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Returning FALSE at process attach makes the load itself fail, so to the caller the DLL looks
    // absent. The flag is not looked at for other reasons.
    return reason == DLL_PROCESS_ATTACH && gfxsim::Absent(kComponent) ? FALSE : TRUE;
}

void* __cdecl nvapi_QueryInterface(uint32_t id) {
    for (const Entry& e : kEntries) {
        if (e.id != id) continue;
        // The list is read on every query, so a name added later is refused from then on, while
        // pointers already handed out keep working. Names must match exactly, including case. An
        // unknown id also gets null.
        for (const std::wstring& missing : simnb::GetLines(kComponent, L"Missing"))
            if (missing == e.name) return nullptr;
        return e.function;
    }
    return nullptr;
}

}  // extern "C"
