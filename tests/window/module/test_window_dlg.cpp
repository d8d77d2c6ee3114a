/*
 * Runs a modeless dialog that pushes commands, from the window's thread for quick ones and from a
 * worker thread for the slow one, and paints its own background. OnInitDialog fills the controls,
 * loads the pictures and attaches the XML monitor; OnDestroy detaches it and PostNcDestroy frees
 * the object. The worker gets only the window handle and passes its result to the window's thread,
 * where OnWorkDone ends the busy state that OnWork began. Painting counts from the left edge in
 * either reading direction and mirrors each place by itself.
 */
#include "test_window_dlg.h"

#include "command_module.h"
#include "pictures.h"
#include "popup_dlg.h"
#include "resource.h"
#include "texts.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kBandHeight = 56;
constexpr UINT_PTR kSpinnerTimer = 1;

Gdiplus::RectF Box(int x, int y, int w, int h) {
    return Gdiplus::RectF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

}  // namespace

// OnXmlNotice is static and reaches the window through this pointer, so PostNcDestroy has to clear
// it before the object goes.
CTestWindowDlg* g_window = nullptr;

BEGIN_MESSAGE_MAP(CTestWindowDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_SHOW_SETTINGS, &CTestWindowDlg::OnShowSettings)
    ON_EN_CHANGE(IDC_NAME, &CTestWindowDlg::OnNameChanged)
    ON_BN_CLICKED(IDC_APPLY, &CTestWindowDlg::OnApply)
    ON_BN_CLICKED(IDC_POPUP, &CTestWindowDlg::OnPopup)
    ON_BN_CLICKED(IDC_WORK, &CTestWindowDlg::OnWork)
END_MESSAGE_MAP()

CTestWindowDlg::CTestWindowDlg() : CDialog(IDD_TESTWINDOW) {}

CTestWindowDlg::~CTestWindowDlg() = default;

// OnInitDialog uses these members right after CDialog::OnInitDialog, so the exchange has to run
// within that call.
void CTestWindowDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_APPLY, m_apply);
    DDX_Control(dx, IDC_POPUP, m_popup);
    DDX_Control(dx, IDC_WORK, m_work);
    DDX_Control(dx, IDC_NAME, m_name);
    DDX_Control(dx, IDC_STATUS, m_status);
    DDX_Control(dx, IDC_RESULT, m_result);
    DDX_Control(dx, IDC_EVENT, m_event);
}

BOOL CTestWindowDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (IsRightToLeftLanguage()) MirrorLayout(*this);
    SetWindowText(LoadText(L"S_TEST_TITLE"));

    // A negative height asks for 13-pixel characters rather than 13-pixel cells. The controls keep
    // only the font's handle, so the font is a member and lives as long as they do.
    font_.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Segoe UI");
    for (int id : {IDC_STATUS, IDC_NAME_LABEL, IDC_NAME, IDC_ECHO, IDC_RESULT, IDC_EVENT}) GetDlgItem(id)->SetFont(&font_);
    SetDlgItemText(IDC_NAME_LABEL, LoadText(L"S_TEST_NAME"));
    m_apply.SetWindowText(LoadText(L"S_TEST_APPLY"));
    m_popup.SetWindowText(LoadText(L"S_TEST_POPUP"));
    m_work.SetWindowText(LoadText(L"S_TEST_WORK"));
    m_apply.SetImages(IDP_APPLY);
    m_popup.SetImages(IDP_POPUP);
    m_work.SetImages(IDP_WORK);
    band_ = LoadPngResource(IDP_BAND);
    logo_ = LoadPngResource(IDP_LOGO);
    status_icon_ = LoadPngResource(IDP_STATUS_ICON);
    // The frames have consecutive ids, and the count of ten has to match the wrap in OnTimer.
    for (UINT i = 0; i < 10; ++i) spinner_[i] = LoadPngResource(IDP_SPINNER + i);
    m_event.SetWindowText(LoadText(L"S_TEST_NO_NOTICE"));

    CString status;
    // A null handle means the command is not there, and the status then shows the "unknown" text.
    // Otherwise result 0 is read as soon as Push returns.
    OVELCMD_HANDLE pc_type = Commands().GetCommand(L"CmdPCInfo::GetPCType");
    if (pc_type) {
        Commands().Push(pc_type);
        status.Format(L"%s %d", LoadText(L"S_TEST_PCTYPE").GetString(), Commands().GetResultValue(pc_type, 0));
    } else {
        status = LoadText(L"S_TEST_PCTYPE") + L" " + LoadText(L"S_TEST_UNKNOWN");
    }
    m_status.SetWindowText(status);
    // Attached last, so that a notice finds m_event bound and is not overwritten by the starting
    // text. OnDestroy has to detach the same pair.
    Commands().AttachXmlMonitor(&CTestWindowDlg::OnXmlNotice, &CTestWindowDlg::OnXmlNotice);
    return TRUE;
}

void CTestWindowDlg::OnDestroy() {
    Commands().DetachXmlMonitor(&CTestWindowDlg::OnXmlNotice, &CTestWindowDlg::OnXmlNotice);
    KillTimer(kSpinnerTimer);
    if (worker_) {  // its hand-back is dropped with the window
        ::WaitForSingleObject(worker_->m_hThread, 30000);
        delete worker_;
        worker_ = nullptr;
    }
    CDialog::OnDestroy();
}

// Deletes the object, so it must have been created with new and must not be touched after its
// window is gone.
void CTestWindowDlg::PostNcDestroy() {
    if (g_window == this) g_window = nullptr;
    delete this;
}

// OnPaint fills the whole client area from a buffer, so erasing first would only flicker.
BOOL CTestWindowDlg::OnEraseBkgnd(CDC*) { return TRUE; }

// In a mirrored window client x 0 is the right edge, so the smaller screen x of the two corners is
// the true left. With a client area from 100 to 500 on screen, a is 500 and b is 100, and a
// control at screen x 120 comes out at 20.
CRect CTestWindowDlg::NaturalRect(const CWnd& child) const {
    CRect rect, client;
    child.GetWindowRect(&rect);
    GetClientRect(&client);
    POINT a = {0, 0}, b = {client.right, 0};
    ClientToScreen(&a);
    ClientToScreen(&b);
    rect.OffsetRect(-std::min(a.x, b.x), -a.y);
    return rect;
}

void CTestWindowDlg::OnPaint() {
    CPaintDC paint(this);
    // GDI+ would mirror its glyphs in a right-to-left DC: the window draws
    // left to right and places things mirrored itself.
    ::SetLayout(paint, 0);
    CRect client;
    GetClientRect(&client);
    CMemDC buffer(paint, client);
    CDC& dc = buffer.GetDC();
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    bool rtl = IsRightToLeftLanguage();
    int width = client.Width();
    // Turns a left-based x into its mirrored place for something w wide: in a 400-pixel window the
    // logo at 14, 32 wide, moves to 400 - 14 - 32 = 354.
    auto X = [&](int x, int w) { return rtl ? width - x - w : x; };

    Gdiplus::Graphics g(dc.m_hDC);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    if (band_) g.DrawImage(band_.get(), Gdiplus::Rect(0, 0, width, kBandHeight));
    if (logo_) g.DrawImage(logo_.get(), X(14, 32), 12, 32, 32);

    Gdiplus::StringFormat format;
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    if (rtl) format.SetFormatFlags(Gdiplus::StringFormatFlagsDirectionRightToLeft);
    Gdiplus::Font title(L"Segoe UI", 18.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    CString heading = LoadText(L"S_TEST_HEADING");
    // The box leaves room for the logo on either side: at width 400 it spans 56 to 386, or 14 to
    // 344 when mirrored, with the logo then starting at 354.
    g.DrawString(heading, heading.GetLength(), &title, Box(X(56, width - 70), 0, width - 70, kBandHeight), &format,
                 &white);

    CRect status = NaturalRect(m_status);
    if (status_icon_) g.DrawImage(status_icon_.get(), rtl ? status.right + 4 : status.left - 22, status.top - 2, 18, 18);

    // The frame is -1 while idle, so it is tested before it is used as an index.
    if (spinner_frame_ >= 0 && spinner_[spinner_frame_]) {
        CRect work = NaturalRect(m_work);
        int top = work.top + (work.Height() - 24) / 2;
        g.DrawImage(spinner_[spinner_frame_].get(), rtl ? work.left - 34 : work.right + 10, top, 24, 24);
    }

    // One line per script the suite's languages need, each in its font.
    Gdiplus::SolidBrush grey(Gdiplus::Color(255, 110, 110, 110));
    Gdiplus::Pen rule(Gdiplus::Color(255, 225, 225, 225), 1.0f);
    // Fixed rows counted up from the bottom: the rule 8 above y, the samples at y, and the footer
    // from y + 22 to y + 42, which leaves 20 pixels below it.
    int y = client.bottom - 62;
    g.DrawLine(&rule, 14, y - 8, width - 14, y - 8);
    struct Sample {
        const wchar_t* face;
        const wchar_t* key;
    } samples[] = {{L"Malgun Gothic", L"S_TEST_SAMPLE_KO"},
                   {L"Microsoft YaHei", L"S_TEST_SAMPLE_ZH_CN"},
                   {L"Microsoft JhengHei", L"S_TEST_SAMPLE_ZH_TW"}};
    int x = 14;
    // x runs on from the left and X mirrors it when drawing. If the first sample is 80 wide, the
    // second starts at 14 + 80 + 18 = 112, or that far from the right edge when mirrored.
    for (const Sample& s : samples) {
        Gdiplus::Font font(s.face, 13.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        CString text = LoadText(s.key);
        Gdiplus::RectF measured;
        g.MeasureString(text, text.GetLength(), &font, Gdiplus::PointF(0, 0), &measured);
        int w = static_cast<int>(measured.Width);
        g.DrawString(text, text.GetLength(), &font,
                     Gdiplus::PointF(static_cast<float>(X(x, w)), static_cast<float>(y)), &grey);
        x += w + 18;
    }
    Gdiplus::Font small(L"Segoe UI", 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    CString footer = LoadText(L"S_TEST_FOOTER");
    Gdiplus::StringFormat footer_format;
    if (rtl) footer_format.SetFormatFlags(Gdiplus::StringFormatFlagsDirectionRightToLeft);
    g.DrawString(footer, footer.GetLength(), &small, Box(14, y + 22, width - 28, 20), &footer_format, &grey);
}

// The brush has to match the text background colour, or the text would sit in a box of another
// shade. It is a member because the control uses it after this call returns.
HBRUSH CTestWindowDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    if (kind == CTLCOLOR_STATIC) {
        dc->SetBkColor(RGB(255, 255, 255));
        bool secondary = wnd && (wnd->GetDlgCtrlID() == IDC_ECHO || wnd->GetDlgCtrlID() == IDC_EVENT);
        dc->SetTextColor(secondary ? RGB(90, 100, 115) : RGB(34, 34, 34));
        return white_;
    }
    return reinterpret_cast<HBRUSH>(Default());
}

void CTestWindowDlg::OnTimer(UINT_PTR id) {
    // A timer message already queued can still arrive after KillTimer; without the test for -1 it
    // would start the sign again at frame 0.
    if (id != kSpinnerTimer || spinner_frame_ < 0) return;
    spinner_frame_ = (spinner_frame_ + 1) % 10;
    Invalidate(FALSE);
}

void CTestWindowDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // Windows uses the low four bits of the id itself, so they are masked off: 0xF063 still counts
    // as SC_CLOSE, 0xF060.
    if ((id & 0xFFF0) == SC_CLOSE) {
        DestroyWindow();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

LRESULT CTestWindowDlg::OnShowSettings(WPARAM wParam, LPARAM) {
    CString text;
    // Format takes variable arguments, so the WPARAM, 64 bits wide in a 64-bit build, is cut to
    // the int that the text's placeholder reads.
    text.Format(LoadText(L"S_TEST_PAGE"), static_cast<int>(wParam));
    m_result.SetWindowText(text);
    return 0;
}

void CTestWindowDlg::OnNameChanged() {
    CString name, text;
    m_name.GetWindowText(name);
    text.Format(LoadText(L"S_TEST_HELLO"), name.GetString());
    SetDlgItemText(IDC_ECHO, text);
}

// Looks the command up on each click and pushes it on the window's thread. Both parameters have to
// be set before Push, and the result is read after it.
void CTestWindowDlg::OnApply() {
    OVELCMD_HANDLE apply = Commands().GetCommand(L"CmdTest::Apply");
    if (!apply) {
        m_result.SetWindowText(LoadText(L"S_TEST_NO_COMMAND"));
        return;
    }
    CString name;
    m_name.GetWindowText(name);
    Commands().SetParamString(apply, 0, name);
    Commands().SetParamValue(apply, 1, 7);
    Commands().Push(apply);
    m_result.SetWindowText(LoadText(L"S_TEST_APPLIED") + L" " + Commands().GetResultString(apply, 0));
}

void CTestWindowDlg::OnPopup() {
    CTestPopupDlg popup(this, LoadText(L"S_TEST_POPUP_TEXT"));
    INT_PTR result = popup.DoModal();
    m_result.SetWindowText(LoadText(result == IDOK ? L"S_TEST_POPUP_OK" : L"S_TEST_POPUP_CANCEL"));
}

void CTestWindowDlg::OnWork() {
    // One worker at a time: worker_ stays set until OnWorkDone or OnDestroy has freed it.
    if (worker_) return;
    m_work.EnableWindow(FALSE);
    m_result.SetWindowText(LoadText(L"S_TEST_WORKING"));
    spinner_frame_ = 0;
    SetTimer(kSpinnerTimer, 100);
    // Started suspended so that m_bAutoDelete is cleared before the thread can end; otherwise a
    // quick worker could delete its own object and leave worker_ dangling.
    worker_ = AfxBeginThread(&CTestWindowDlg::WorkerMain, m_hWnd, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    // The busy state is already on here, so a failed start goes through OnWorkDone, which undoes
    // it and shows -1.
    if (!worker_) return OnWorkDone(-1);
    worker_->m_bAutoDelete = FALSE;
    worker_->ResumeThread();
}

// Push blocks this thread while the window keeps painting. The result stays -1 when the command is
// not there.
UINT __cdecl CTestWindowDlg::WorkerMain(LPVOID param) {
    HWND window = static_cast<HWND>(param);
    int result = -1;
    if (OVELCMD_HANDLE slow = Commands().GetCommand(L"CmdTest::Slow")) {
        Commands().Push(slow);
        result = Commands().GetResultValue(slow, 0);
    }
    // Only the window thread touches the window's state.
    ovelmfc::RunOnWindowThread(window, [window, result] {
        // The object is looked up only when the call runs, so a window closed meanwhile gives null
        // and the result is dropped.
        if (auto* self = static_cast<CTestWindowDlg*>(CWnd::FromHandlePermanent(window))) self->OnWorkDone(result);
    });
    return 0;
}

// Handing over this call is the worker's last step, so the wait is short. It has to come before
// the delete, which closes the thread's handle.
void CTestWindowDlg::OnWorkDone(int result) {
    if (worker_) {
        ::WaitForSingleObject(worker_->m_hThread, INFINITE);
        delete worker_;
        worker_ = nullptr;
    }
    KillTimer(kSpinnerTimer);
    spinner_frame_ = -1;
    Invalidate(FALSE);
    m_work.EnableWindow(TRUE);
    CString text;
    text.Format(LoadText(L"S_TEST_WORK_DONE"), result);
    m_result.SetWindowText(text);
}

void CTestWindowDlg::OnXmlNotice(const char* xml) {
    if (!g_window || !xml) return;
    std::string text(xml);
    // For "<Name>RestartServer</Name>" from is 0 and to is 19, so 13 characters are taken from
    // position 6. The text between the tags is shown raw, with entities left as they are.
    size_t from = text.find("<Name>"), to = text.find("</Name>");
    if (from == std::string::npos || to == std::string::npos || to < from) return;
    CString name(text.substr(from + 6, to - from - 6).c_str(), CP_ACP);
    g_window->m_event.SetWindowText(LoadText(L"S_TEST_NOTICE") + L" " + name);
}
