// NVIDIA hybrid clone: the panel on the Intel processor cloned onto a
// display on the NVIDIA processor's output, set and released through
// NVAPI's hybrid clone topology.
#include <ovelcmd/display/display_changer.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>
#include <ovelcmd/display/display_topology.h>
#include <ovelcmd/display/vga_backends.h>

#include <ovel/trace.h>

#include <cwchar>

namespace ovelcmd::display {
namespace {

using namespace gfx;

#ifdef _WIN64
constexpr wchar_t kNvApiFile[] = L"nvapi64.dll";
#else
constexpr wchar_t kNvApiFile[] = L"nvapi.dll";
#endif

constexpr uint32_t kPathVersion = 0x1002C;
constexpr uint32_t kPanelDisplayId = 0x04070400;
constexpr uint32_t kFormat = 21;

// Takes the panel-plus-external code, such as 17 or 9, and not the code of the external display
// alone. A code without its own case gets the default id.
uint32_t ExternalDisplayId(int target) {
    switch (target) {
        case 17: return 0x80061082;
        case 9: return 0x80061083;
        default: return 0x80061081;
    }
}

// The path is reset first, so words not set here, such as word 2, hold their constructor values
// and nothing survives from earlier use.
void SetPath(NvHClonePath& path, uint32_t flags, uint32_t displayId, uint32_t width, uint32_t height, uint32_t format) {
    path = NvHClonePath();
    path.word[0] = kPathVersion;
    path.word[1] = flags;
    path.word[3] = displayId;
    path.word[4] = width;
    path.word[5] = height;
    path.word[6] = format;
}

// Fills entries 0 to 4 only; position and the other slots are left to the caller. The orientation
// is an index of quarter turns, so 3 is stored as 270 degrees.
void RecordFromMode(const DEVMODEW& mode, int* entry) {
    entry[0] = static_cast<int>(mode.dmPelsWidth);
    entry[1] = static_cast<int>(mode.dmPelsHeight);
    entry[2] = static_cast<int>(mode.dmBitsPerPel);
    entry[3] = static_cast<int>(mode.dmDisplayFrequency);
    entry[4] = static_cast<int>(mode.dmDisplayOrientation) * 90;
}

}  // namespace

// --- NVAPI binding

NvApiLibrary::~NvApiLibrary() = default;

// NVAPI functions are looked up by id through one exported entry point. The result is null while
// the library is not loaded or lacks that export, so callers test the pointer before calling it.
void* NvApiLibrary::Function(NvApiId id) noexcept {
    if (!library_) return nullptr;
    auto query = reinterpret_cast<NvApiQueryInterfaceFn>(
        reinterpret_cast<void*>(::GetProcAddress(library_.get(), "nvapi_QueryInterface")));
    return query ? query(id) : nullptr;
}

// The library is loaded once and kept, but the NVAPI initialise function runs on every call. A
// failed load leaves library_ empty, so the next call tries again.
bool NvApiLibrary::Initialize() {
    if (!library_) library_.reset(LoadVendorLibrary(kNvApiFile));
    auto initialize = reinterpret_cast<NvInitializeFn>(Function(kNvIdInitialize));
    return initialize && initialize() == kNvStatusOk;
}

// Ends the NVAPI session but keeps the DLL loaded, so a later Initialize can start again without
// loading it.
void NvApiLibrary::Unload() {
    if (auto unload = reinterpret_cast<NvInitializeFn>(Function(kNvIdUnload))) unload();
}

int NvApiLibrary::Query(uint32_t& nodes) {
    NvHCloneTopology topology;
    auto get = reinterpret_cast<NvHCloneFn>(Function(kNvIdDispGetHCloneTopology));
    const int status = get ? get(&topology) : kNvStatusError;
    // The count is forced to 0 on failure. HCloneNodeCount therefore gives 0 both for an error and
    // for no clone, while QueryHCloneTopology tells the two apart.
    nodes = status == kNvStatusOk ? topology.nodeCount : 0;
    return status;
}

bool NvApiLibrary::QueryHCloneTopology() {
    uint32_t nodes = 0;
    return Query(nodes) == kNvStatusOk;
}

int NvApiLibrary::HCloneNodeCount() {
    uint32_t nodes = 0;
    Query(nodes);
    return static_cast<int>(nodes);
}

// Success with gpus at 0 means that no NVIDIA processor was found. If reading the outputs fails,
// the result is false although gpus already holds the count.
bool NvApiLibrary::ConnectedOutputs(int& gpus, unsigned& outputs) {
    gpus = 0;
    outputs = 0;
    auto enumerate = reinterpret_cast<NvEnumPhysicalGpusFn>(Function(kNvIdEnumPhysicalGPUs));
    auto connected = reinterpret_cast<NvGpuGetOutputsFn>(Function(kNvIdGpuGetConnectedOutputs));
    // NVAPI may fill up to 64 handles and takes no buffer size, so the array must not be made
    // smaller.
    NvHandle handles[64] = {};
    uint32_t count = 0;
    if (!enumerate || enumerate(handles, &count) != kNvStatusOk) return false;
    gpus = static_cast<int>(count);
    if (count == 0) return true;
    uint32_t mask = 0;
    // Only the first processor's outputs are read, however many were counted.
    if (!connected || connected(handles[0], &mask) != kNvStatusOk) return false;
    outputs = mask;
    return true;
}

int NvApiLibrary::SetHCloneTopology(NvHCloneTopology& topology) {
    auto set = reinterpret_cast<NvHCloneFn>(Function(kNvIdDispSetHCloneTopology));
    return set ? set(&topology) : kNvStatusError;
}

// --- hybrid clone operations

int CDisplayChanger::ChangeHCloneCombination(int target, int release) {
    // Sets the clone, or releases it when release is non-zero. Up to three topologies are tried in
    // turn, and 0 is returned only after all of them fail or NVAPI cannot be initialised.
    if (!nvapi_ || !nvapi_->Initialize()) return 0;
    NvHClonePath paths[2];
    NvHCloneNode nodes[5];
    NvHCloneTopology topology;
    // The topology points into these local arrays, so they must stay in scope for every
    // SetHCloneTopology call below.
    topology.nodes = nodes;
    nodes[0].paths = paths;
    if (release) {
        // A release is expressed as a topology without nodes; target is not read in this case.
        topology.nodeCount = 0;
        nodes[0].pathCount = 1;
    } else {
        topology.nodeCount = 1;
        nodes[0].pathCount = 2;
        SetPath(paths[0], 3, kPanelDisplayId, 1024, 768, kFormat);
        SetPath(paths[1], 0, ExternalDisplayId(target), 1024, 768, kFormat);
    }
    int status = nvapi_->SetHCloneTopology(topology);
    if (status == kNvStatusOk) {
        nvapi_->Unload();
        ::OutputDebugStringW(L"NvAPI_DISP_SetHCloneTopology OK!!!");
        return 1;
    }
    ovel::TraceFormat(L"NvAPI_DISP_SetHCloneTopology fail: %d", status);
    // The second try clears size and format for the panel's path only; the external path stays at
    // 1024 by 768.
    paths[0].word[4] = paths[0].word[5] = paths[0].word[6] = 0;
    if ((status = nvapi_->SetHCloneTopology(topology)) == kNvStatusOk) return 1;
    ovel::TraceFormat(L"NvAPI_DISP_SetHCloneTopology fail: %d", status);
    // The last try asks for 1366 by 768 on both paths and has to restore the panel's format, which
    // the second try cleared.
    paths[0].word[4] = 1366;
    paths[0].word[5] = 768;
    paths[0].word[6] = kFormat;
    paths[1].word[4] = 1366;
    paths[1].word[5] = 768;
    if ((status = nvapi_->SetHCloneTopology(topology)) == kNvStatusOk) return 1;
    ovel::TraceFormat(L"NvAPI_DISP_SetHCloneTopology fail: %d", status);
    return 0;
}

int CDisplayChanger::StartHybridClone(int target) {
    ::OutputDebugStringW(L"Optimus HClone Begin");
    // The record collects the current modes of displays 0 and 1 and is then handed to
    // ApplyExtendWithRetry, so it must be complete before that call.
    DisplaySettingsRecord record;
    m_bLowResClone = 0;
    DEVMODEW mode = {};
    GetCurrentDisplayMode(0, mode);
    RecordFromMode(mode, record.entry[0]);
    GetCurrentDisplayMode(1, mode);
    int* second = record.entry[1];
    RecordFromMode(mode, second);
    second[6] = mode.dmPosition.x;
    second[7] = mode.dmPosition.y;
    // The flag is set when the second display runs at 1024 by 768, in either order, unrotated and
    // at 32 bits. A 1366 by 768 mode gives 0.
    m_bLowResClone = ((second[0] == 1024 && second[1] == 768) || (second[0] == 768 && second[1] == 1024)) &&
                             second[4] == 0 && second[2] == 32
                         ? 1
                         : 0;
    // The topology object is created on first need and kept, and its API is resolved right after
    // creation, before it is used below.
    if (!m_pTopology) {
        m_pTopology = std::make_unique<DisplayTopology>(*this);
        m_pTopology->ResolveDisplayConfigApi();
    }
    if (facts_.osVersion >= 8) {
        int rates[8] = {};
        m_pTopology->GetActiveRefreshRates(rates);
        // The rates come in pairs: for k = 1, rates[2] replaces the frequency in slot 3 and
        // rates[3] goes to slot 5. All four entries are written, including the two not filled from
        // a mode above.
        for (int k = 0; k < 4; ++k) {
            record.entry[k][3] = rates[2 * k];
            record.entry[k][5] = rates[2 * k + 1];
        }
    }
    // The desktop is extended before the clone is requested. The clone's result is not passed on;
    // the method returns 1 either way.
    ApplyExtendWithRetry(*m_pTopology, record, 1);
    ChangeHCloneCombination(target, 0);
    return 1;
}

}  // namespace ovelcmd::display
