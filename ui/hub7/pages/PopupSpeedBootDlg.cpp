/*
 * Shows the start-up items reported by the engine as a tick list and sends the user's choice back.
 * OnInitDialog passes WM_INITDIALOG to the controller, which has the view build its controls,
 * reads the delay flag, joins the item pages into one text, parses it and fills the list. The
 * controller keeps two linked vectors: the records in engine order, and the record index behind
 * each visible row. Clicks travel through WindowProc to OnMsg; the delay setting is sent at once,
 * while item ticks wait for a confirmed OK. Hidden and repeated records stay in the vector because
 * the engine gets its flags back by position.
 */
#include "PopupSpeedBootDlg.h"

#include "hub_utils.h"
#include "page_text.h"

#include <ovel/text.h>
#include <ovel/unique_handle.h>
#include <ovelapi/named_command.h>
#include <widgets/kit.h>
#include <widgets/list_ctrl.h>
#include <widgets/text_buttons.h>
#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <algorithm>
#include <cwchar>

namespace {

// Given both to the page count command and to the page command. The two must agree, or the pages
// read would not be the pages counted.
constexpr int kPageSize = 256;
// A page is read into a buffer of this many characters.
constexpr int kPageBuffer = 512;
// Doubles as the fallback when the status command gives no result, so a missing feature and an
// unsupported one both hide the check box and its label.
constexpr int kNotSupported = 2;
// The spelling is part of the model key, so keep it as it is or change it together with everything
// else that uses the key.
constexpr char kDelayKey[] = "DELAYEXECTUIONFLAG";
constexpr wchar_t kRecordEnd[] = L"?|";

// wcstol gives 0 for empty or non-numeric text, so a missing numeric field reads as 0.
int ToNumber(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

// Takes a field at each bar, so text behind the last bar would be lost; the caller therefore ends
// the record with one. "A|1|x|0|0|1|a.exe|0|dir|" gives nine fields, with bChecked 1 and
// workingFolder "dir".
BootItem ParseRecord(const std::wstring& record) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (size_t bar; (bar = record.find(L'|', start)) != std::wstring::npos; start = bar + 1)
        fields.push_back(record.substr(start, bar - start));
    // Pads a short record with empty fields and drops extra ones, so the indexes 0 to 8 below
    // exist whatever the engine sent.
    fields.resize(9);
    BootItem item;
    item.ItemName = fields[0];
    item.Type = ToNumber(fields[1]);
    item.ItemValue = fields[2];
    item.LocalType = ToNumber(fields[3]);
    item.DelayTime = ToNumber(fields[4]);
    item.bChecked = ToNumber(fields[5]);
    item.ProcessName = fields[6];
    item.bExemptItem = ToNumber(fields[7]);
    item.workingFolder = fields[8];
    return item;
}

using pagetext::Box;
using pagetext::PageFontFamily;

// Draws left-aligned black text; the lines argument sets the vertical placement within the box.
// The length -1 tells GDI+ to read up to the terminating null, and the temporary string lives
// until DrawString returns.
void DrawLine(Gdiplus::Graphics& g, const Gdiplus::FontFamily& family, const CString& text, float size,
              Gdiplus::FontStyle style, const Gdiplus::RectF& box, Gdiplus::StringAlignment lines) {
    Gdiplus::Font font(&family, size, style, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(lines);
    Gdiplus::SolidBrush black{Gdiplus::Color{0xFF000000}};
    g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &black);
}

// Creates a bottom bar button in the caller's slot, which owns it; the returned pointer is just a
// loan. The ok flag picks the image set and text colours, with white text for OK and grey for the
// other button. Calling it again for a filled slot deletes the earlier button object.
CEvoTextButton* MakeBarButton(std::unique_ptr<CEvoTextButton>& slot, CWnd* parent, const wchar_t* textKey, UINT id,
                              const RECT& rect, bool ok) {
    slot = std::make_unique<CEvoTextButton>();
    CEvoTextButton* b = slot.get();
    b->Create(nullptr, LoadLanguageString(textKey), WS_CHILD | WS_VISIBLE, rect, parent, id);
    if (ok) {
        b->SetBitmapImages(7163, 7164, 7163, 7162, 0);
        b->m_crTextNormal = b->m_crTextHover = b->m_crTextSelected = RGB(255, 255, 255);
        b->m_crTextPressed = RGB(193, 222, 180);
        b->m_crTextDisabled = RGB(230, 230, 230);
    } else {
        b->SetBitmapImages(7166, 7167, 7166, 7165, 0);
        b->m_crTextNormal = b->m_crTextHover = b->m_crTextSelected = RGB(100, 100, 100);
        b->m_crTextPressed = RGB(65, 65, 65);
        b->m_crTextDisabled = RGB(168, 168, 168);
    }
    b->m_nImageLayout = CEvoButton::kThreePart;
    b->SetFont(L"Segoe UI", 15, TRUE);
    b->m_nTextPlacement = CEvoTextButton::kInRectangle;
    b->m_rcText = Gdiplus::RectF(0, 0, 0, 0);  // none set: the whole button
    b->m_nAlignment = Gdiplus::StringAlignmentCenter;
    b->ShowWindow(SW_SHOW);
    return b;
}

}  // namespace

// Splits the list text into records in engine order and marks the repeats. Nothing is dropped,
// since the position of a record is what identifies it when the flags are sent back. Text without
// a complete record gives an empty vector.
std::vector<BootItem> ParseBootItems(const std::wstring& text) {
    std::vector<BootItem> items;
    size_t start = 0;
    // The step of 2 skips both characters of the record end, so the next record starts at its
    // first field.
    for (size_t end; (end = text.find(kRecordEnd, start)) != std::wstring::npos; start = end + 2) {
        // The record's "?|" becomes its last field's "|".
        BootItem item = ParseRecord(text.substr(start, end - start) + L"|");
        for (size_t i = 0; i < items.size(); ++i) {
            // Compares with first occurrences alone, so a repeat points straight at its original
            // and links do not chain. Three equal records at 0, 1 and 2 get nRepeatOf -1, 0 and 0,
            // which lets Confirm copy a tick with a single lookup.
            if (items[i].nRepeatOf < 0 && items[i].ItemValue == item.ItemValue &&
                ovel::EqualsNoCase(items[i].ItemName, item.ItemName)) {
                item.nRepeatOf = static_cast<int>(i);
                break;
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Flags 1, 0, 1 become "1|0|1|", and an empty vector gives an empty string. Because position is
// the only link to the engine's records, the caller must pass all of them, hidden ones included.
std::wstring BootItemCheckText(const std::vector<BootItem>& items) {
    std::wstring text;
    for (const BootItem& item : items) text += std::to_wstring(item.bChecked) + L"|";
    return text;
}

// ---------------------------------------------------------------- view

BEGIN_MESSAGE_MAP(CPopupSpeedBootDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPopupSpeedBootDlg::CPopupSpeedBootDlg(CWnd* parent, Model* model) : CDialog(kTemplate, parent), View(model) {
    Initialize();
}

// The list's window goes first, while its object still exists, and then the dialog's own window if
// there is one. The buttons and images are members and are freed after this body.
CPopupSpeedBootDlg::~CPopupSpeedBootDlg() {
    if (m_pList && m_pList->m_hWnd) m_pList->DestroyWindow();
    m_pList.reset();
    if (m_hWnd) DestroyWindow();
}

Controller* CPopupSpeedBootDlg::CreateController() { return new Controller_PopupSpeedBootDlg(this); }

// Gives 0 when there is no model. That differs from kNotSupported, so the delay label would still
// be drawn.
int CPopupSpeedBootDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

BOOL CPopupSpeedBootDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The check box must be attached before the controller runs, because BuildControls and
    // ShowDelayCheck both skip it while it has no window handle.
    if (!m_DelayCheck.m_hWnd) m_DelayCheck.SubclassDlgItem(kDelayCheck, this);
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

// Places the dialog over the main window, creates the list and buttons, loads the images, then
// shows the window and adds its shadow and shape. The move comes first because the control
// positions are taken from the client area that results.
void CPopupSpeedBootDlg::BuildControls() {
    if (CWnd* main = AfxGetMainWnd()) {
        RECT rc;
        main->GetWindowRect(&rc);
        const int cx = (rc.left + rc.right) / 2;
        const int cy = (rc.top + rc.bottom) / 2;
        // Centres the popup, 180 being half of kHeight. For a main window from (100, 100) to
        // (1100, 800) the centre is (600, 450), which puts the popup's corner at (372, 270).
        MoveWindow(cx - kWidth / 2, cy - 180, kWidth, kHeight);
    }
    RECT client;
    GetClientRect(&client);

    m_pList = std::make_unique<CEvoListCtrl>();
    m_pList->m_nHeaderHeight = 34;
    m_pList->Create(nullptr, L"SpeedBoot List", WS_CHILD | WS_VISIBLE, CRect(20, 90, 435, client.bottom - 85), this,
                    kItemList);
    // The order of these calls fixes the column numbers: 0 tick, 1 name, 2 process, 3 value.
    // FillList writes by these numbers and Confirm reads the tick from column 0, so a new column
    // in front would shift them all.
    m_pList->InsertColumn(CEvoListCtrl::kCheckBox, 42, L"");
    m_pList->InsertColumn(CEvoListCtrl::kText, 126, LoadLanguageString(L"S_GEN_BOOT_TBL_NAME").GetString());
    m_pList->InsertColumn(CEvoListCtrl::kText, 107, LoadLanguageString(L"S_GEN_BOOT_TBL_PROCESS").GetString());
    m_pList->InsertColumn(CEvoListCtrl::kText, 141, LoadLanguageString(L"S_GEN_BOOT_TBL_DESC").GetString());

    // Cancel takes the last 100 pixels of the bottom edge and OK the 100 before it. Both are 38
    // high, to sit on the bar that OnPaint draws from 39 pixels above the bottom.
    MakeBarButton(m_pOk, this, L"S_COMMON_BTN_OK", kOkButton,
                  RECT{client.right - 200, client.bottom - 38, client.right - 100, client.bottom}, true);
    MakeBarButton(m_pCancel, this, L"S_COMMON_BTN_CANCEL", kCancelButton,
                  RECT{client.right - 100, client.bottom - 38, client.right, client.bottom}, false);

    m_pTitleLine = LoadPngImage(7303);
    m_pBarLeft = LoadPngImage(7201);
    m_pBarMiddle = LoadPngImage(7200);
    m_pBarRight = LoadPngImage(7203);
    m_pBackground = LoadBitmapResource(kRegionBitmap);

    if (m_DelayCheck.m_hWnd) {
        m_DelayCheck.MoveWindow(client.left + 30, client.bottom - 70, 20, 20, TRUE);
        m_DelayCheck.SetImageIds(7168, 7169, 7170, 7168, 7171, 7172);
    }

    ShowWindow(SW_SHOW);
    m_Shadow.Create(m_hWnd);
    m_Shadow.SetSize(15);
    m_Shadow.SetSharpness(14);
    m_Shadow.SetDarkness(80);
    m_Shadow.SetPosition(0, 0);
    m_Shadow.SetColor(RGB(0, 0, 0));
    // The dialog got its size before the shadow existed, so the size is passed on by hand.
    m_Shadow.OnParentSize(m_hWnd, SIZE_RESTORED, MAKELPARAM(kWidth, kHeight));

    // Cuts the window to the outline of the bitmap. The bitmap is needed just while the region is
    // made and is freed with this block; if SetWindowRgn fails, the region is still owned here and
    // is freed too.
    if (const ovel::UniqueBitmap shape{static_cast<HBITMAP>(::LoadImageW(
            AfxGetResourceHandle(), MAKEINTRESOURCEW(kRegionBitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))}) {
        ovel::UniqueRegion region(BitmapToRegion(shape.get()));
        if (region && SetWindowRgn(region.get(), TRUE)) region.release();  // owned by the window once set
    }
}

// Flag 2 hides the box, 1 shows it ticked and other values show it unticked.
void CPopupSpeedBootDlg::ShowDelayCheck(int flag) {
    if (!m_DelayCheck.m_hWnd) return;
    if (flag == kNotSupported) {
        m_DelayCheck.ShowWindow(SW_HIDE);
        return;
    }
    // Two states are kept in step: m_nState in the control object and the button's own check
    // state, which WindowProc later reads back with BM_GETCHECK.
    m_DelayCheck.m_nState = flag == 1 ? CCheckButton::kChecked : CCheckButton::kUnchecked;
    m_DelayCheck.SendMessage(BM_SETCHECK, static_cast<WPARAM>(flag), 0);
    m_DelayCheck.Invalidate(TRUE);
    m_DelayCheck.ShowWindow(SW_SHOW);
}

// Turns window messages into the controller's codes. Handled messages return 0 without reaching
// CDialog, whose default handling of IDOK and IDCANCEL would end the dialog.
LRESULT CPopupSpeedBootDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Controller* controller = GetController();
    if (message == WM_COMMAND) {
        // Enter and Escape never close the popup; only its buttons do.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) return 0;
        if (LOWORD(wParam) == kDelayCheck && HIWORD(wParam) == BN_CLICKED) {
            const LRESULT state = m_DelayCheck.m_hWnd ? m_DelayCheck.SendMessage(BM_GETCHECK, 0, 0) : 0;
            // The button state becomes a plain 1 or 0; an indeterminate state is not passed on.
            if (controller && (state == BST_CHECKED || state == BST_UNCHECKED))
                controller->OnMsg(m_hWnd, kDelayCheckChanged, state == BST_CHECKED ? 1 : 0, 0);
            return 0;
        }
    }
    // Swallowed so that Alt+F4 or a close from the system menu leaves the popup open.
    if (message == WM_CLOSE) return 0;
    if (message == widgets::kButtonClicked) {
        // Passes the click on under the code 100000 with wParam unchanged; the controller compares
        // that wParam with the button ids.
        if (controller) controller->OnMsg(m_hWnd, 100000, wParam, lParam);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Paints everything into a memory bitmap and copies it to the screen in one step, so no half-drawn
// state is seen.
void CPopupSpeedBootDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int w = client.right;
    const int h = client.bottom;
    // Released after the paint ends, in reverse order.
    const ovel::UniqueMemoryDc buffer(::CreateCompatibleDC(screen));
    const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, w, h));
    const HDC memory = buffer.get();
    // Declared after the DC and the bitmap so that it is destroyed before them: GDI does not
    // delete a bitmap that is still selected into a DC.
    const ovel::SelectGuard selected(memory, bitmap.get());
    {
        // The inner scope destroys the Graphics object before BitBlt, so that pending GDI+ drawing
        // has reached the bitmap when it is copied.
        Gdiplus::Graphics g(memory);
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // Without the image the area is filled white, because OnEraseBkgnd leaves nothing painted
        // underneath.
        if (Gdiplus::Image* background = m_pBackground.get())
            ovelui::DrawStretched(g, background, Gdiplus::Rect(0, 0, w, h));
        else
            ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        if (Gdiplus::Image* line = m_pTitleLine.get())
            ovelui::DrawStretched(g, line, Gdiplus::Rect(0, 35, w, static_cast<INT>(line->GetHeight())));
        const auto family = PageFontFamily();
        DrawLine(g, *family, LoadLanguageString(L"S_GEN_BOOT"), 15, Gdiplus::FontStyleBold, Box(14, 7, 400, 23),
                 Gdiplus::StringAlignmentCenter);
        DrawLine(g, *family, LoadLanguageString(L"S_GEN_BOOT_TBL_DESC1"), 13, Gdiplus::FontStyleRegular,
                 Box(20, 38, 414, 45), Gdiplus::StringAlignmentNear);
        // Uses the same test as ShowDelayCheck, so the label and the check box appear or stay away
        // together.
        if (Key(kDelayKey) != kNotSupported)
            DrawLine(g, *family, LoadLanguageString(L"S_GEN_SPEEDBOOT_DEVICETIME"), 12, Gdiplus::FontStyleRegular,
                     Box(55, 276, 414, 45), Gdiplus::StringAlignmentNear);
        DrawThreePartImage(g, m_pBarLeft.get(), m_pBarMiddle.get(), m_pBarRight.get(), 0, h - 39, w);
    }
    ::BitBlt(screen, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- controller

Controller_PopupSpeedBootDlg::Controller_PopupSpeedBootDlg(CPopupSpeedBootDlg* view)
    : Controller(view), m_pPopup(view) {}

// Button clicks arrive as code 100000 with the button id in wParam, and a change of the delay box
// as its own code with the new state.
LRESULT Controller_PopupSpeedBootDlg::OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM) {
    switch (code) {
        case WM_INITDIALOG: Build(hwnd); break;
        case 100000:
            if (wParam == CPopupSpeedBootDlg::kOkButton) Confirm();
            if (wParam == CPopupSpeedBootDlg::kCancelButton) m_pPopup->EndWith(IDCANCEL);
            break;
        case CPopupSpeedBootDlg::kDelayCheckChanged:
            if (wParam != 0 && wParam != 1) break;
            // Takes effect right away and does not wait for OK, so Cancel leaves this setting as
            // changed. The model is updated as well, because OnPaint reads the flag there.
            if (const OVELAPI_HANDLE set = OVELAPI_GetCommand(L"CmdSpeedBoot::SetDelayExecutionStatus")) {
                OVELAPI_SetParamValue(set, 0, static_cast<int>(wParam));
                OVELAPI_PushCommand(set);
            }
            if (Model* model = GetModel()) model->SetValue(kDelayKey, static_cast<int>(wParam));
            break;
        default: break;
    }
    return 0;
}

// The order matters: FillList returns early if the list control does not exist yet, and it needs
// the records from LoadItems.
void Controller_PopupSpeedBootDlg::Build(HWND) {
    m_pPopup->BuildControls();
    // Without the command the feature counts as not supported.
    const int flag = ovelapi::Push(L"CmdSpeedBoot::GetDelayExecutionStatus").Result(0, kNotSupported);
    // Stored before the box is shown, so the label drawn by OnPaint goes by the same flag.
    if (Model* model = GetModel()) model->SetValue(kDelayKey, flag);
    m_pPopup->ShowDelayCheck(flag);
    LoadItems();
    FillList();
}

// Clears the old records first, so a failed count command leaves an empty list rather than stale
// items.
void Controller_PopupSpeedBootDlg::LoadItems() {
    m_Items.clear();
    const ovelapi::NamedCommand count = ovelapi::Push(L"CmdSpeedBoot::GetItemPageCount", {kPageSize});
    if (!count.Got()) return;
    const int pages = count.Result(0);
    // The pages are joined before parsing, so a record cut by a page boundary still comes out
    // whole.
    std::wstring text;
    // The engine numbers its pages from 0; a missing page command adds nothing.
    for (int page = 0; page < pages; ++page)
        text += ovelapi::Push(L"CmdSpeedBoot::GetItemPage", {page, kPageSize}).ResultText(0, kPageBuffer);
    m_Items = ParseBootItems(text);
}

// Adds a row for each visible record and notes its index in m_RowRecords. The rows already in the
// control are not removed here, so a second call would need an emptied list to keep rows and
// indexes matched.
void Controller_PopupSpeedBootDlg::FillList() {
    m_RowRecords.clear();
    CEvoListCtrl* list = m_pPopup->ItemList();
    if (!list) return;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        const BootItem& item = m_Items[i];
        // Exempt and repeated records get no row but stay in m_Items. With four records, 1 exempt
        // and 3 a repeat of 0, rows 0 and 1 stand for records 0 and 2.
        if (item.bExemptItem != 0 || item.nRepeatOf >= 0) continue;
        const int row = list->InsertItem();
        // Must stay paired with InsertItem, since Confirm finds the record of a row through this
        // position.
        m_RowRecords.push_back(i);
        if (item.bChecked != 0) {
            CEvoListCtrl::Cell tick;
            tick.check = 1;
            list->SetItem(0, row, tick);
        }
        CEvoListCtrl::Cell name, process, value;
        name.text = item.ItemName;
        process.text = item.ProcessName;
        value.text = item.ItemValue;
        list->SetItem(1, row, name);
        list->SetItem(2, row, process);
        list->SetItem(3, row, value);
    }
    list->Invalidate(TRUE);
}

// Copies the ticks of the rows into their records, then from the originals to their repeats, and
// only then builds the flag text. Exempt first occurrences keep the flag the engine sent.
void Controller_PopupSpeedBootDlg::Confirm() {
    // Any answer but 1 returns to the open popup with the ticks as the user left them.
    if (ShowMessagePopup(LoadLanguageString(L"S_GEN_UAC_POPUP_DESC2")) != 1) return;
    if (CEvoListCtrl* list = m_pPopup->ItemList()) {
        // The smaller of the two counts keeps both the row number and the index lookup in range.
        const size_t rows = std::min(static_cast<size_t>(list->GetItemCount()), m_RowRecords.size());
        for (size_t row = 0; row < rows; ++row)
            m_Items[m_RowRecords[row]].bChecked = list->GetItem(0, static_cast<int>(row)).check != 0 ? 1 : 0;
    }
    // A repeated record is the same item as the row it was folded into.
    for (BootItem& item : m_Items)
        if (item.nRepeatOf >= 0) item.bChecked = m_Items[static_cast<size_t>(item.nRepeatOf)].bChecked;
    if (const OVELAPI_HANDLE set = OVELAPI_GetCommand(L"CmdSpeedBoot::SetItemCheckStatus")) {
        OVELAPI_SetParamString(set, 0, BootItemCheckText(m_Items).c_str());
        OVELAPI_PushCommand(set);
    }
    // Comes after the flags have been pushed, so that the engine configures with the new choice.
    ovelapi::Push(L"CmdSpeedBoot::ConfigureSpeedBoot");
    m_pPopup->EndWith(IDOK);
}
