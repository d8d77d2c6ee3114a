/*
 * Runs two key-entry popups over a shared base that loads the frames, places the controls, masks
 * the key and paints through an off-screen bitmap. A controller drives each popup: on
 * WM_INITDIALOG it calls the set-up steps, where CreateFonts has to precede PlaceKeyBox because
 * the latter hands the masked font to the box. Button presses and check box changes come back to
 * the controller's OnMsg as view codes. The hotspot popup stores what was typed in the model,
 * checks its length and pushes an engine command; the password popup leaves the key in the model
 * and ends with IDOK.
 */
#include "PopupWirelessDlg.h"

#include "hub_utils.h"
#include "page_text.h"

#include <ovel/text.h>
#include <ovel/unique_handle.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/langtext.h>
#include <widgets/text_buttons.h>
#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

namespace {

constexpr UINT kCheckImages[6] = {7168, 7169, 7170, 7168, 7171, 7172};
constexpr UINT kFrameLeft = 7328, kFrameMiddle = 7327, kFrameRight = 7329;
constexpr Gdiplus::ARGB kBlack = 0xFF000000;

// A positive height asks CreateFontW for a cell height, internal leading included, so the glyphs
// come out smaller than the 18 or 22 passed in. The caller owns the handle.
HFONT MakeFont(int height) {
    return ::CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Segoe UI");
}

}  // namespace

// ---------------------------------------------------------------- shared

WirelessKeyPopup::WirelessKeyPopup(UINT templateId, Model* model, UINT keyBox, UINT showBox)
    : CPopupWarningBase(templateId, model), m_nKeyBox(keyBox), m_nShowBox(showBox) {}

WirelessKeyPopup::~WirelessKeyPopup() = default;

void WirelessKeyPopup::LoadEditFrames() {
    // The kit ships the edit frame as bitmap resources.
    m_pFrameLeft = LoadBitmapResource(kFrameLeft);
    m_pFrameMiddle = LoadBitmapResource(kFrameMiddle);
    m_pFrameRight = LoadBitmapResource(kFrameRight);
}

// Both buttons are 100 by 38 and hang on the bottom right corner. In a 400 by 300 client area OK
// spans x 200 to 300 and Cancel 300 to 400, both from y 262 to 300.
void WirelessKeyPopup::CreateOkCancel(UINT okId, UINT cancelId) {
    RECT client;
    GetClientRect(&client);
    AddButton(L"S_COMMON_BTN_OK", okId, RECT{client.right - 200, client.bottom - 38, client.right - 100, client.bottom},
              true);
    AddButton(L"S_COMMON_BTN_CANCEL", cancelId,
              RECT{client.right - 100, client.bottom - 38, client.right, client.bottom}, false);
}

// A control does not own the font set on it, so the handles live in the popup. The tests keep a
// second call from replacing, and thereby deleting, a font that a box is still using.
void WirelessKeyPopup::CreateFonts() {
    if (!m_plainFont) m_plainFont.reset(MakeFont(kPlainFontHeight));
    if (!m_maskedFont) m_maskedFont.reset(MakeFont(kMaskedFontHeight));
}

void WirelessKeyPopup::PlaceKeyBox(int x, int y, int width, int height) {
    const HWND box = KeyBox();
    if (!box) return;
    ::MoveWindow(box, x, y, width, height, TRUE);
    ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(m_maskedFont.get()), TRUE);
    ::SendMessageW(box, EM_SETPASSWORDCHAR, L'*', 0);
}

// m_ShowBox has a window only after DoDataExchange has attached it; before that this does nothing.
void WirelessKeyPopup::PlaceCheckBox(int x, int y) {
    if (!m_ShowBox.m_hWnd) return;
    m_ShowBox.MoveWindow(x, y, 20, 20, TRUE);
    m_ShowBox.SetImageIds(kCheckImages[0], kCheckImages[1], kCheckImages[2], kCheckImages[3], kCheckImages[4],
                          kCheckImages[5]);
}

// Font and password character change together: the mask uses the taller font, and character 0
// turns masking off. Needs the fonts from CreateFonts.
void WirelessKeyPopup::ApplyShowCharacters() {
    const HWND box = KeyBox();
    if (!box || !m_ShowBox.m_hWnd) return;
    const LRESULT check = m_ShowBox.SendMessage(BM_GETCHECK);
    if (check == BST_CHECKED) {
        ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(m_plainFont.get()), TRUE);
        ::SendMessageW(box, EM_SETPASSWORDCHAR, 0, 0);
    } else if (check == BST_UNCHECKED) {
        ::SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(m_maskedFont.get()), TRUE);
        ::SendMessageW(box, EM_SETPASSWORDCHAR, L'*', 0);
    } else {
        // An indeterminate check state leaves the box as it is.
        return;
    }
    ::InvalidateRect(box, nullptr, TRUE);
}

// The extra element holds the terminator that GetWindowTextW writes, and the result is then cut to
// the count returned. For "abc" the buffer has 4 characters, 3 are reported and 3 remain. A
// missing control or a failed read gives an empty string.
std::wstring WirelessKeyPopup::BoxText(UINT id) const {
    const HWND box = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!box) return {};
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(box)) + 1, L'\0');
    const int n = ::GetWindowTextW(box, text.data(), static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

std::wstring WirelessKeyPopup::ModelText(const char* key) const {
    std::wstring text;
    if (const Model* model = GetModel()) model->getValue(key, text);
    return text;
}

// IDOK and IDCANCEL are consumed here, before the base class sees them, so what they do is up to
// the popup's OnOkCommand and OnCancelCommand. The base versions of those do nothing.
LRESULT WirelessKeyPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                OnOkCommand();
                return 0;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancelCommand();
                return 0;
            }
            // The click goes through the controller, which answers by calling ApplyShowCharacters;
            // the new state is read from the check box there, so none is passed along.
            if (LOWORD(wParam) == m_nShowBox && HIWORD(wParam) == BN_CLICKED) {
                if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, kViewCheckChanged, 0, 0);
                return 0;
            }
            break;
        case WM_CTLCOLOREDIT:
        // A disabled edit control asks for its colours with WM_CTLCOLORSTATIC instead of
        // WM_CTLCOLOREDIT. The hotspot boxes are disabled while MOBILCSTATUS is not 0, so without
        // this case they would lose their fill.
        case WM_CTLCOLORSTATIC: {
            const HWND control = reinterpret_cast<HWND>(lParam);
            if (!IsEditBox(static_cast<UINT>(::GetDlgCtrlID(control)))) break;
            // The system paints with the returned brush after this handler has ended and does not
            // delete it. It is therefore made once and kept in a member.
            if (!m_editBrush) m_editBrush.reset(::CreateSolidBrush(kEditFill));
            ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(m_editBrush.get());
        }
        default: break;
    }
    return CPopupWarningBase::WindowProc(message, wParam, lParam);
}

void WirelessKeyPopup::PaintBuffered() {
    PAINTSTRUCT ps;
    const HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // Destruction runs in reverse order: the selection guard goes first, then the bitmap, then
        // the memory DC. Keep the declarations in this order.
        const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(screen));
        const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, client.right, client.bottom));
        const ovel::SelectGuard selected(memory.get(), bitmap.get());
        DrawFrame(CDC::FromHandle(memory.get()));
        {
            // The inner scope ends the Graphics before BitBlt copies the bitmap, so GDI+ has
            // finished its drawing by then.
            Gdiplus::Graphics g(memory.get());
            // Nearest-neighbour sampling keeps stretched frame pieces sharp, and the half-pixel
            // offset lines the samples up with pixel centres so the edges do not shift.
            g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            PaintContents(g);
        }
        ::BitBlt(screen, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

void WirelessKeyPopup::DrawEditFrame(Gdiplus::Graphics& g, int left, int top, int right) {
    DrawThreePartImage(g, m_pFrameLeft.get(), m_pFrameMiddle.get(), m_pFrameRight.get(), left, top, right);
}

void WirelessKeyPopup::DrawLabel(Gdiplus::Graphics& g, const CString& text, float size, const Gdiplus::RectF& box) {
    const auto family = pagetext::PageFontFamily();
    Gdiplus::Font font(family.get(), size, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush brush{Gdiplus::Color{kBlack}};
    // Length -1 makes DrawString read up to the terminator. The temporary string lives until the
    // end of the call, which is long enough.
    g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &brush);
}

// ---------------------------------------------------------------- hotspot

BEGIN_MESSAGE_MAP(CPopupMobileAP, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPopupMobileAP::CPopupMobileAP(Model* model) : WirelessKeyPopup(kTemplate, model, kKeyBox, kShowBox) { Initialize(); }

CPopupMobileAP::~CPopupMobileAP() = default;

Controller* CPopupMobileAP::CreateController() { return new Controller_PopupMobileAPDlg(this); }

// Attaches m_ShowBox to the template's check box. PlaceCheckBox and ApplyShowCharacters depend on
// it.
void CPopupMobileAP::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kShowBox, m_ShowBox); }

// The frames are drawn while the edit boxes are child windows placed by SetUp, so the two sets of
// numbers belong together: a frame from x 124 to 334 at y 60 surrounds a box at 127, 62 that is
// 200 wide. Move one and the other has to follow.
void CPopupMobileAP::PaintContents(Gdiplus::Graphics& g) {
    DrawEditFrame(g, 124, 60, 334);
    DrawEditFrame(g, 124, 160, 334);
    DrawLabel(g, LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP"), 13, pagetext::Box(30, 60, 200, 24));
    DrawLabel(g, LoadLanguageString(L"S_WIRELESS_WIFI_PW"), 13, pagetext::Box(30, 160, 200, 24));
    DrawLabel(g, LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP2"), 13, pagetext::Box(10, 10, 200, 24));
    DrawLabel(g, LoadLanguageString(L"S_WIRELESS_WIFI_SHOWCHR"), 13, pagetext::Box(150, 192, 200, 24));
}

LRESULT Controller_PopupMobileAPDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM) {
    auto* popup = dynamic_cast<CPopupMobileAP*>(GetView());
    if (!popup) return 0;
    if (code == WM_INITDIALOG) {
        SetUp(*popup);
    } else if (code == kViewButtonClicked && wParam == CPopupMobileAP::kOkButton) {
        Confirm(*popup);
    } else if (code == kViewButtonClicked && wParam == CPopupMobileAP::kCancelButton) {
        popup->OnCancel();
    } else if (code == WirelessKeyPopup::kViewCheckChanged) {
        popup->ApplyShowCharacters();
    }
    return 0;
}

// The boxes are filled from the model before their length limits are set. EM_LIMITTEXT restricts
// typing, not text that is already there or set by the program, so Confirm has to check the
// lengths again.
void Controller_PopupMobileAPDlg::SetUp(CPopupMobileAP& popup) {
    popup.LoadEditFrames();
    popup.CreateOkCancel(CPopupMobileAP::kOkButton, CPopupMobileAP::kCancelButton);
    popup.CreateFonts();
    const HWND name = popup.NameBox();
    const HWND key = popup.KeyBox();
    if (name) {
        ::MoveWindow(name, 127, 62, 200, 20, TRUE);
        ::SendMessageW(name, WM_SETFONT, reinterpret_cast<WPARAM>(popup.PlainFont()), TRUE);
        ::SetWindowTextW(name, popup.ModelText("MOBILEAPSSID").c_str());
        ::SendMessageW(name, EM_LIMITTEXT, CPopupMobileAP::kMaxName, 0);
    }
    popup.PlaceKeyBox(127, 162, 200, 20);
    if (key) {
        ::SetWindowTextW(key, popup.ModelText("MOBILEAPKEY").c_str());
        ::SendMessageW(key, EM_LIMITTEXT, CPopupMobileAP::kMaxKey, 0);
    }
    // Stays 0 without a model, which leaves both boxes open for editing. A value other than 0
    // locks them.
    int running = 0;
    if (const Model* model = GetModel()) model->getValue("MOBILCSTATUS", running);
    if (name) ::EnableWindow(name, running == 0);
    if (key) ::EnableWindow(key, running == 0);
    popup.PlaceCheckBox(125, 192);
}

void Controller_PopupMobileAPDlg::Confirm(CPopupMobileAP& popup) {
    Model* model = GetModel();
    if (!model) return;
    const std::wstring name = popup.BoxText(CPopupMobileAP::kNameBox);
    const std::wstring key = popup.BoxText(CPopupMobileAP::kKeyBox);
    // Stored before the checks, so the model holds the typed values even when they are refused.
    model->SetStringW("MOBILEAPSSID", name.c_str());
    model->SetStringW("MOBILEAPKEY", key.c_str());
    bool ok = true;
    // The name has to fit 32 both in wide characters and in bytes of the ANSI code page. In a
    // double-byte code page 17 two-byte characters pass the first test but make 34 bytes and are
    // refused.
    if (name.empty() || name.size() > static_cast<size_t>(CPopupMobileAP::kMaxName) ||
        ovel::Narrow(name, CP_ACP).size() > static_cast<size_t>(CPopupMobileAP::kMaxName)) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP_DESC1"));
        ok = false;
    }
    // Refused when both counts are below 8: "abcdefg" gives 7 and 7, an empty key 0 and 0.
    if (key.size() < static_cast<size_t>(CPopupMobileAP::kMinKey) &&
        ovel::Narrow(key, CP_ACP).size() < static_cast<size_t>(CPopupMobileAP::kMinKey)) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP_DESC2"));
        return;
    }
    // Tested after the key check, so one press of OK can report a bad name and a bad key in turn.
    if (!ok) return;
    if (const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdMobileAP::SetRegMobileAPNameAndPWD")) {
        OVELAPI_SetParamString(command, 0, name.c_str());
        OVELAPI_SetParamString(command, 1, key.c_str());
        OVELAPI_PushCommand(command);
    }
    popup.EndWith(IDOK);
}

// ---------------------------------------------------------------- Wi-Fi key

BEGIN_MESSAGE_MAP(CPopupPasswordDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPopupPasswordDlg::CPopupPasswordDlg(Model* model)
    : WirelessKeyPopup(kTemplate, model, kKeyBox, kShowBox),
      m_KeyLabel(LoadLanguageString(L"S_WIRELESS_WIFI_PW")),
      m_ShowLabel(LoadLanguageString(L"S_WIRELESS_WIFI_SHOWCHR")) {
    // Called from this constructor's body because virtual calls made while the base is still being
    // built would not reach this class's overrides, CreateController among them.
    Initialize();
}

CPopupPasswordDlg::~CPopupPasswordDlg() = default;

Controller* CPopupPasswordDlg::CreateController() { return new Controller_PopupPasswordDlg(this); }

void CPopupPasswordDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kShowBox, m_ShowBox); }

// Turns IDOK into the same message as a press of the popup's OK button, so both pass the empty-key
// test in the controller.
void CPopupPasswordDlg::OnOkCommand() {
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, kViewButtonClicked, kOkButton, 0);
}

void CPopupPasswordDlg::OnCancelCommand() {
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, kViewButtonClicked, kCancelButton, 0);
}

void CPopupPasswordDlg::PaintContents(Gdiplus::Graphics& g) {
    DrawEditFrame(g, 45, 110, 308);
    // Read at every paint from the host's folder: the current folder may
    // have been moved by a file dialog.
    const CString path = ovelmfc::HostProgramFolder() + kLockPicture;
    // The file stays open only as long as this local Image exists. When it cannot be loaded the
    // status is not Ok and the popup is painted without the picture.
    Gdiplus::Image lock(path.GetString());
    if (lock.GetLastStatus() == Gdiplus::Ok)
        ovelui::DrawStretched(
            g, &lock, Gdiplus::Rect(22, 15, static_cast<INT>(lock.GetWidth()), static_cast<INT>(lock.GetHeight())));
    DrawLabel(g, CString(ModelText("WIRELESSNETWORK_SSID").c_str()), 18, pagetext::Box(45, 10, 259, 47));
    DrawLabel(g, m_KeyLabel, 13, pagetext::Box(45, 90, 259, 17));
    DrawLabel(g, m_ShowLabel, 13, pagetext::Box(70, 140, 240, 19));
}

LRESULT Controller_PopupPasswordDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM) {
    auto* popup = dynamic_cast<CPopupPasswordDlg*>(GetView());
    if (!popup) return 0;
    if (code == WM_INITDIALOG) {
        popup->LoadEditFrames();
        popup->CreateOkCancel(CPopupPasswordDlg::kOkButton, CPopupPasswordDlg::kCancelButton);
        popup->CreateFonts();
        popup->PlaceKeyBox(47, 112, 240, 22);
        popup->PlaceCheckBox(47, 140);
        if (const HWND key = popup->KeyBox()) ::SetFocus(key);
    } else if (code == kViewButtonClicked && wParam == CPopupPasswordDlg::kOkButton) {
        // Kept wide: the page hands the key to the engine as typed.
        const std::wstring key = popup->BoxText(CPopupPasswordDlg::kKeyBox);
        // The model receives the key even when it is empty, but an empty key does not end the
        // popup: it stays open without a message.
        if (Model* model = GetModel()) model->SetStringW("WIRELESSNETWORK_INPUTPW", key.c_str());
        if (!key.empty()) popup->EndWith(IDOK);
    } else if (code == kViewButtonClicked && wParam == CPopupPasswordDlg::kCancelButton) {
        popup->OnCancel();
    } else if (code == WirelessKeyPopup::kViewCheckChanged) {
        popup->ApplyShowCharacters();
    }
    return 0;
}
