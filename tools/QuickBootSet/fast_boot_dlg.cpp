/*
 * Runs the fast boot dialog: it shows one on/off state built from the firmware's fast mode and the
 * Windows boot animation, and applies a change to both. At start it loads the firmware interface,
 * shapes the window, creates the child controls, then reads the states and sets the switch. The
 * switch and buttons report by message; a slide writes both settings, runs the optimiser when
 * turning on, and finally notifies the settings window. The firmware state is 0, 1 or 2, where 2
 * means unsupported or unknown and leaves the firmware out of the combined state.
 */
#include "fast_boot_dlg.h"

#include "offscreen.h"
#include "resource.h"
#include "settings.h"

#include <ovel/module_path.h>
#include <ovel/tools/language_text.h>
#include <ovel/unique_handle.h>
#include <ovelmfc/app.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <shellapi.h>

#include <vector>

namespace {

constexpr int kFastBiosFunction = 0x81;
constexpr DWORD kBootAnimationWaitMs = 3000;
constexpr int kTitleStripHeight = 25;
constexpr int kDialogWidth = 311;
constexpr int kDialogHeight = 288;

// The region of the bitmap's pixels that are not the key colour (blue and
// green at most 17, red above 237).
HRGN RegionFromBitmap(HBITMAP bitmap) {
    BITMAP info = {};
    if (!bitmap || !::GetObjectW(bitmap, sizeof info, &info)) return nullptr;
    const int width = info.bmWidth, height = info.bmHeight;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, so y in the array is y in the region; at 32 bits a
    // row has no padding and starts at y * width.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    {
        ovel::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        if (!dc || !::GetDIBits(dc.get(), bitmap, 0, height, pixels.data(), &bi, DIB_RGB_COLORS)) return nullptr;
    }
    constexpr DWORD kGrowBy = 100;
    constexpr DWORD kFlushAt = 3000;
    ovel::UniqueRegion result;
    std::vector<RECT> rects;
    rects.reserve(kGrowBy);
    // Turns the collected rectangles into one region and merges it into result. Working in batches
    // of at most 3000 keeps each ExtCreateRegion call and its buffer bounded; the last, partly
    // filled batch is flushed after the loops.
    auto flush = [&] {
        if (rects.empty()) return;
        std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
        auto* header = reinterpret_cast<RGNDATA*>(data.data());
        header->rdh.dwSize = sizeof(RGNDATAHEADER);
        header->rdh.iType = RDH_RECTANGLES;
        header->rdh.nCount = static_cast<DWORD>(rects.size());
        header->rdh.rcBound = {0, 0, width, height};
        memcpy(header->Buffer, rects.data(), rects.size() * sizeof(RECT));
        ovel::UniqueRegion part(::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), header));
        if (part) {
            if (result) {
                ::CombineRgn(result.get(), result.get(), part.get(), RGN_OR);
                part.reset();
            } else {
                result = std::move(part);
            }
        }
        rects.clear();
    };
    for (int y = 0; y < height; ++y) {
        const DWORD* row = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            auto isKey = [&](int at) {
                // The low byte is blue and the third is red: pure red reads 0x00FF0000 and is a
                // key pixel, while a red of 237 is not.
                const DWORD p = row[at];
                return (p & 0xFF) <= 17 && ((p >> 8) & 0xFF) <= 17 && ((p >> 16) & 0xFF) > 237;
            };
            if (!isKey(x)) continue;
            // One rectangle covers a run of key pixels. With x from 3 to 7 it is {3, y, 8, y + 1},
            // as right and bottom are exclusive; the loop then goes on at 8, which is either past
            // the row or known not to be a key pixel.
            const int start = x;
            while (x + 1 < width && isKey(x + 1)) ++x;
            if (rects.size() == rects.capacity()) rects.reserve(rects.capacity() + kGrowBy);
            rects.push_back({start, y, x + 1, y + 1});
            if (rects.size() == kFlushAt) flush();
        }
    }
    flush();
    HRGN whole = ::CreateRectRgn(0, 0, width, height);
    // The key pixels lie inside the full rectangle, so XOR cuts them out of it. Without any, the
    // full rectangle is returned.
    if (result) {
        ::CombineRgn(whole, whole, result.get(), RGN_XOR);
        result.reset();
    }
    return whole;
}

// Elevated and hidden through the shell; the process handle when started.
ovel::UniqueHandle StartElevated(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS hands back a process handle, which the caller then owns; NOASYNC finishes the
    // launch before returning, which matters when the program ends right after; NO_UI leaves
    // failure reporting to the caller.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) return {};
    return ovel::UniqueHandle(info.hProcess);
}

std::wstring CurrentFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, folder);
    // When the buffer is too small the call returns the size it needs, so a result above MAX_PATH
    // means there is no usable path. An empty result makes StartElevated pass no folder.
    return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(folder, n);
}

}  // namespace

BEGIN_MESSAGE_MAP(CVynSilentModeDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_QUERYDRAGICON()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(qbs::kSlideChanged, &CVynSilentModeDlg::OnSlideChanged)
    ON_MESSAGE(qbs::kButtonClicked, &CVynSilentModeDlg::OnButtonClicked)
    ON_MESSAGE(qbs::kFastBootChanged, &CVynSilentModeDlg::OnFastBootChanged)
END_MESSAGE_MAP()

CVynSilentModeDlg::CVynSilentModeDlg() : CDialog(IDD_FAST_BOOT) {
    m_icons = ovel::LoadWindowIcons(AfxGetResourceHandle(), IDR_MAINFRAME);
}

CVynSilentModeDlg::~CVynSilentModeDlg() {
    delete m_pClose;
    delete m_pAdvanced;
    m_tirn.Release();
}

BOOL CVynSilentModeDlg::PreTranslateMessage(MSG* msg) {
    // Neither Enter nor Escape closes the dialog.
    if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

BOOL CVynSilentModeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Must come before RefreshStates below, which asks the firmware through it.
    m_tirn.Load();

    wchar_t about[128] = {};
    if (::LoadStringW(AfxGetResourceHandle(), IDS_ABOUTBOX, about, 128) > 0) {
        if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    ovel::SetWindowIcons(m_hWnd, m_icons);
    SetWindowText(qbs::kDialogTitle);
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    // Windows before 6 has no Segoe UI by default: 5.1, for example, gets Arial.
    if (version.dwMajorVersion < 6) m_strFace = L"Arial";
    // The size is in pixels, as are the child and text rectangles, so they line up with the
    // background bitmap whatever size the dialog template gives.
    MoveWindow(0, 0, kDialogWidth, kDialogHeight);

    {
        ovel::UniqueBitmap background(static_cast<HBITMAP>(
            ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDB_BACKGROUND), IMAGE_BITMAP, 0, 0,
                         LR_CREATEDIBSECTION)));
        // The system owns the region after SetWindowRgn, so it is not deleted here. On null the
        // window stays rectangular.
        if (HRGN region = RegionFromBitmap(background.get())) SetWindowRgn(region, TRUE);
    }

    // Sits between the two labels that Paint draws in the same band, y 185 to 219: OFF ends at x
    // 113, the switch spans 114 to 194 and ON starts at 200.
    m_switch.Create(nullptr, L"SlideButton", WS_CHILD | WS_VISIBLE, CRect(114, 185, 194, 219), this, qbs::kSwitchId);

    m_pClose = new CEvoButton;
    m_pClose->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(262, 1, 307, 26), this, qbs::kCloseId);
    m_pClose->SetImageFiles(L"res\\title_btn_03_n.png", L"res\\title_btn_03_s.png", L"res\\title_btn_03_o.png",
                            nullptr, nullptr);
    m_pClose->m_crNormal = m_pClose->m_crPressed = m_pClose->m_crHover = m_pClose->m_crDisabled =
        m_pClose->m_crChecked = RGB(0x1E, 0x1E, 0x1E);
    m_pClose->m_nMode = CEvoButton::kStretch;

    m_pAdvanced = new CEvoTextButton;
    m_pAdvanced->Create(nullptr, ovel::tools::quickbootset::LoadBootText(L"S_COMMON_ADV").GetString(), WS_CHILD | WS_VISIBLE,
                        CRect(16, 236, 120, 274), this, qbs::kAdvancedId);
    m_pAdvanced->m_nMode = CEvoButton::kThreeSlices;
    m_pAdvanced->SetBitmapImages(IDB_ADVANCED_NORMAL, IDB_ADVANCED_PRESSED, IDB_ADVANCED_HOVER,
                                 IDB_ADVANCED_DISABLED);
    m_pAdvanced->m_crTextNormal = m_pAdvanced->m_crTextPressed = m_pAdvanced->m_crTextHover =
        m_pAdvanced->m_crTextChecked = 0x646464;
    m_pAdvanced->m_crTextDisabled = 0xBABABA;
    m_pAdvanced->SetFont(L"Segoe UI", 12, TRUE);
    m_pAdvanced->m_bRectText = TRUE;

    RefreshStates();
    m_switch.SetCheck(m_nCombined);
    return TRUE;
}

void CVynSilentModeDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // The system uses the low four bits of a WM_SYSCOMMAND id itself, so they are masked out;
    // IDM_ABOUTBOX must have them zero to match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CDialog about(IDD_ABOUTBOX, this);
        about.DoModal();
        return;
    }
    Default();
    (void)lParam;
}

void CVynSilentModeDlg::OnPaint() {
    if (IsIconic()) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT client;
        GetClientRect(&client);
        const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
        ::DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_icons.big);
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    qbs::PaintOffscreen(m_hWnd, [this](Gdiplus::Graphics& g, const RECT& client) { Paint(g, client); });
}

void CVynSilentModeDlg::Paint(Gdiplus::Graphics& g, const RECT&) {
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    // Loaded afresh for each paint and drawn at its own size, since the window region was cut from
    // the same pixels; the text is still drawn if loading fails.
    if (auto background = qbs::LoadBitmapImage(IDB_BACKGROUND))
        ovelui::DrawStretched(
            g, background.get(),
            Gdiplus::Rect(0, 0, static_cast<int>(background->GetWidth()), static_cast<int>(background->GetHeight())));
    struct Text {
        CString text;
        float size;
        int style;
        Gdiplus::ARGB colour;
        Gdiplus::RectF rect;
        bool centred;
    };
    const CString title = ovel::tools::quickbootset::LoadBootText(L"STR_SLT");
    const Text texts[] = {
        {title, 12, Gdiplus::FontStyleRegular, 0xFFFFFFFF, {27, 0, 290, 25}, true},
        {title, 14, Gdiplus::FontStyleBold, 0xFF505050, {35, 72, 184, 23}, true},
        {ovel::tools::quickbootset::LoadBootText(L"STR_SLT_DESC"), 12, Gdiplus::FontStyleRegular, 0xFF969696, {35, 105, 233, 82}, false},
        {L"ON", 15, Gdiplus::FontStyleBold, 0xFF82E100, {200, 185, 40, 34}, true},
        {L"OFF", 15, Gdiplus::FontStyleBold, 0xFF747474, {73, 185, 40, 34}, true},
    };
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    for (const Text& t : texts) {
        auto font = qbs::MakeFont(m_strFace, t.size, t.style);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(t.centred ? Gdiplus::StringAlignmentCenter : Gdiplus::StringAlignmentNear);
        Gdiplus::SolidBrush brush{Gdiplus::Color(t.colour)};
        g.DrawString(ovelui::DrawnText(t.text.GetString(), t.text.GetLength()).c_str(), -1, font.get(), t.rect, &format,
                     &brush);
    }
}

void CVynSilentModeDlg::OnLButtonDown(UINT, CPoint point) {
    if (point.y <= kTitleStripHeight) {
        m_bDragging = TRUE;
        SetCapture();
        ::GetCursorPos(&m_ptLast);
        POINT screen = point;
        ClientToScreen(&screen);
        m_ptLast = screen;
    }
    Default();
}

void CVynSilentModeDlg::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging) {
        // Client coordinates shift as the window moves, so the steps are measured on the screen:
        // left 100, last x 300, now 310 gives left 110.
        POINT screen = point;
        ClientToScreen(&screen);
        RECT window;
        GetWindowRect(&window);
        SetWindowPos(&CWnd::wndTop, window.left + screen.x - m_ptLast.x, window.top + screen.y - m_ptLast.y, 0, 0,
                     SWP_NOSIZE | SWP_SHOWWINDOW);
        m_ptLast = screen;
    }
    Default();
}

void CVynSilentModeDlg::OnLButtonUp(UINT, CPoint) {
    if (m_bDragging) {
        m_bDragging = FALSE;
        ::ReleaseCapture();
    }
    Default();
}

// ---- BIOS fast mode ---------------------------------------------------------

int CVynSilentModeDlg::GetFastBiosMode(int& state) {
    // Stays 2 when the mode is unsupported, the call fails or the reply is neither 0 nor 1. The
    // return value tells only whether the call succeeded.
    state = 2;
    if (!m_tirn.IsLoaded() || !m_tirn.IsFunctionSupported(kFastBiosFunction)) {
        ::OutputDebugStringW(L"[QVD] FastBIOS NOT2 SUPPORT");
        return 0;
    }
    // The buffer carries the request out and the reply back, so buffer[0] means something else
    // after the call.
    unsigned char buffer[ovel::tools::kTirnRequestSize] = {0x80};
    if (m_tirn.Call(kFastBiosFunction, buffer) != 0) {
        ::OutputDebugStringW(L"[QVD] Get Fast BIOS NOT1 SUPPORT");
        return 0;
    }
    if (buffer[0] == 1)
        state = 1;
    else if (buffer[0] == 0)
        state = 0;
    return 1;
}

int CVynSilentModeDlg::SetFastBiosMode(bool on) {
    if (!m_tirn.IsLoaded() || !m_tirn.IsFunctionSupported(kFastBiosFunction)) {
        ::OutputDebugStringW(L"[QVD] Set FastStart BIOS NOT2 SUPPORT");
        return 0;
    }
    unsigned char buffer[ovel::tools::kTirnRequestSize] = {0x81, static_cast<unsigned char>(on ? 0x81 : 0x80)};
    if (m_tirn.Call(kFastBiosFunction, buffer) != 0) {
        ::OutputDebugStringW(L"[QVD] Set FastStart BIOS NOT1 SUPPORT");
        return 0;
    }
    // The mode in the reply is what gets stored, not the one asked for; a reply other than 0 or 1
    // stores nothing and returns 0.
    if (buffer[0] == 1) {
        ::OutputDebugStringW(L"[QVD] Set FAST BIOS ENABLE");
        qbs::WriteSetting(qbs::kFastBiosModeValue, 1);
        return 1;
    }
    if (buffer[0] == 0) {
        ::OutputDebugStringW(L"[QVD] Set FAST BIOS DISABLE");
        qbs::WriteSetting(qbs::kFastBiosModeValue, 0);
        return 1;
    }
    ::OutputDebugStringW(L"[QVD] Set FAST BIOS FAIL");
    return 0;
}

// ---- Boot animation, combined state -----------------------------------------

void CVynSilentModeDlg::SetFastWinAni(bool on) {
    wchar_t folder[511] = {};
    const DWORD n = ::ExpandEnvironmentStringsW(L"%windir%\\System32\\", folder, 510);
    if (n == 0 || n > 510) return;
    PVOID redirection = nullptr;
    // In a 32-bit process on 64-bit Windows, System32 leads to SysWOW64, where bcdedit.exe is not
    // found. The redirection is off only around the launch, as it affects this thread's other file
    // access too; when disabling it fails there is nothing to revert.
    const bool off = ::Wow64DisableWow64FsRedirection(&redirection) != FALSE;
    // By full path: the system's own tool, never one of the current folder.
    ovel::UniqueHandle process = StartElevated(std::wstring(folder) + L"bcdedit.exe",
                                               on ? L"/set bootux basic" : L"/set bootux standard", folder);
    if (off) ::Wow64RevertWow64FsRedirection(redirection);
    if (!process) {
        ::OutputDebugStringW(L"[OVS] Failed to execute Setting for Windows Animation \n");
        return;
    }
    // Recorded only when the setting was made.
    DWORD code = STILL_ACTIVE;
    // The exit code is read only once the process has ended. If it is still running after 3
    // seconds, or ends with a code other than 0, the stored value stays as it was.
    if (::WaitForSingleObject(process.get(), kBootAnimationWaitMs) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(process.get(), &code) && code == 0)
        qbs::WriteSetting(qbs::kFastWinAniValue, on ? 1 : 0);
    else
        ::OutputDebugStringW(L"[OVS] bcdedit did not end with success; the boot animation is not recorded\n");
}

void CVynSilentModeDlg::RefreshStates() {
    int state = 2;
    // A failed call leaves the stored mode alone; an unrecognised reply stores 2.
    if (GetFastBiosMode(state)) qbs::WriteSetting(qbs::kFastBiosModeValue, static_cast<DWORD>(state));
    m_nFastBios = state;
    // The animation is taken from the stored setting; Windows itself is not asked.
    m_nWinAni = static_cast<int>(qbs::ReadSetting(qbs::kFastWinAniValue));
    qbs::WriteSetting(qbs::kFastWinAniValue, static_cast<DWORD>(m_nWinAni));
    // With firmware state 2 the animation decides alone: 2 and 1 give 1. Otherwise both must be
    // on: 1 and 0 give 0, 1 and 1 give 1.
    m_nCombined = m_nFastBios == 2 ? m_nWinAni : (m_nFastBios != 0 && m_nWinAni != 0 ? 1 : 0);
}

void CVynSilentModeDlg::TellSettingsHub() {
    if (HWND hub = ::FindWindowW(nullptr, qbs::kSettingsHubTitle)) ::SendMessageW(hub, qbs::kFastBootChanged, 0, 0);
}

void CVynSilentModeDlg::ApplyFastBoot(bool on) {
    m_nCombined = on ? 1 : 0;
    // Uses the state of the last RefreshStates; without a known firmware mode only the animation
    // is changed.
    if (m_nFastBios != 2) SetFastBiosMode(on);
    SetFastWinAni(on);
    if (on) {
        // The suite's boot optimiser beside this program, in its simple mode.
        ovel::UniqueHandle optimiser =
            StartElevated(ovel::ProgramFolder() + L"QVDSpeedBoot.exe", L"/simpleOptimize", CurrentFolder());
        if (optimiser) ::WaitForSingleObject(optimiser.get(), INFINITE);
    }
    TellSettingsHub();
}

LRESULT CVynSilentModeDlg::OnSlideChanged(WPARAM, LPARAM state) {
    ApplyFastBoot(state == 1);
    return 0;
}

void CVynSilentModeDlg::OpenAdvanced() {
    std::wstring parent = CurrentFolder();
    const size_t slash = parent.find_last_of(L'\\');
    // Keeps the trailing backslash: C:\Suite\Boot gives C:\Suite\, and a drive root stays as it
    // is.
    if (slash != std::wstring::npos) parent.erase(slash + 1);
    // Read again so that the parameter below follows the current state and not the one from the
    // start.
    RefreshStates();
    // The main program beside this one.
    if (!StartElevated(ovel::ProgramFolder() + L"OvelSettings.exe", m_nCombined == 1 ? L"FB_Advanced" : L"", parent))
        ::OutputDebugStringW(L"[QBS] Failed to execute Ovel Settings S/W\n");
    ::Sleep(300);
    EndDialog(IDCANCEL);
}

LRESULT CVynSilentModeDlg::OnButtonClicked(WPARAM id, LPARAM) {
    // The sender is still inside its mouse handler. EndDialog only marks the dialog for closing,
    // so the button outlives this call.
    if (id == qbs::kCloseId)
        EndDialog(IDCANCEL);
    else if (id == qbs::kAdvancedId)
        OpenAdvanced();
    return 0;
}

void CVynSilentModeDlg::SetSwitchState(int on) {
    m_nCombined = on;
    if (m_switch.GetCheck() != on) m_switch.SetCheck(on);
    RECT area = {200, 25, 290, 102};
    InvalidateRect(&area, FALSE);
}

LRESULT CVynSilentModeDlg::OnFastBootChanged(WPARAM on, LPARAM) {
    // Only 1 counts as on; ApplyFastBoot is not called from here.
    SetSwitchState(on == 1 ? 1 : 0);
    return 0;
}
