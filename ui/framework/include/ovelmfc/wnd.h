// Windows as C++ objects: CWnd, its handle map and message maps.
//
// Each module that links the layer has its own handle map, window classes
// and application object (the layer is a static library), so a window
// module's resources and windows resolve to that module without any state
// switching. A CWnd is used on the thread that created or attached it.
#pragma once

#include <ovelmfc/cstring.h>
#include <ovelmfc/gdi.h>
#include <ovelmfc/types.h>

#include <windows.h>

#define afx_msg

class CObject {
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
};

class CCmdTarget : public CObject {};

class CWnd;

namespace ovelmfc {

// One row of a message map. Rows for WM_COMMAND notifications match on the
// notification code and the control id; the others on a message range.
struct MessageMapEntry {
    enum Kind : UINT { kEnd, kMessage, kCommand };
    UINT kind;
    UINT first;  // message, or notification code
    UINT last;   // last message of the range, or control id
    void (*handler)(CWnd* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

}  // namespace ovelmfc

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    // Places for SetWindowPos.
    static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    operator HWND() const noexcept { return GetSafeHwnd(); }

    // The object of a window of this module, or a temporary one for any other
    // window (valid while the caller uses it). Null for a null handle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Routes the window's messages through this object from now on.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // No class name: the layer's child class (double clicks, arrow cursor).
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Keyboard and other posted messages before they are dispatched, from the
    // window up to its top-level window; TRUE: handled, not dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // A notification the parent reflects to this control (owner drawing).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // After the window is gone and detached; self-deleting windows delete here.
    virtual void PostNcDestroy() {}
    // The handle is attached, the window procedure not yet replaced: by
    // Create/CreateEx (before WM_NCCREATE) and by SubclassWindow.
    virtual void PreSubclassWindow() {}

    // Default processing of the message being handled.
    LRESULT Default();

    // Window helpers.
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void MoveWindow(const RECT* rc, BOOL repaint = TRUE) {
        MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
    void GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT rc) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT rc) const;
    void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
        ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
    }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* rc, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rc, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* rc = nullptr, HRGN rgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, rc, rgn, flags);
    }
    void SetRedraw(BOOL redraw = TRUE) { ::SendMessageW(m_hWnd, WM_SETREDRAW, redraw, 0); }
    void ScrollWindow(int dx, int dy, const RECT* scroll = nullptr, const RECT* clip = nullptr) {
        ::ScrollWindow(m_hWnd, dx, dy, scroll, clip);
    }
    int SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }
    void CenterWindow(CWnd* alternateOwner = nullptr);

    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    int GetWindowText(LPWSTR buffer, int size) const { return ::GetWindowTextW(m_hWnd, buffer, size); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetFont(CFont* font, BOOL redraw = TRUE) {
        ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), redraw);
    }
    CFont* GetFont() const;
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                                                      reinterpret_cast<LPARAM>(icon)));
    }

    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    // With flags, SetWindowPos applies the change of frame.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }

    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* FindWindow(LPCWSTR className, LPCWSTR windowName) {
        return FromHandle(::FindWindowW(className, windowName));
    }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }

    // The client area's DC, given back with ReleaseDC.
    CDC* GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
    int ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

    // The window a modal dialog or message box is owned by: the top-level
    // window of `parent`, or else the application's main window.
    static HWND GetSafeOwner(CWnd* parent);

protected:
    // Message map of CWnd itself (empty); DECLARE_MESSAGE_MAP in subclasses.
    static const ovelmfc::MessageMap* GetThisMessageMap();
    virtual const ovelmfc::MessageMap* GetMessageMap() const;

    // Default handlers: default processing. The message map macros call the
    // handler of the class that declares the map, or these.
    afx_msg void OnPaint() { Default(); }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
    afx_msg void OnSize(UINT, int, int) { Default(); }
    afx_msg void OnMove(int, int) { Default(); }
    afx_msg int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
    afx_msg void OnDestroy() { Default(); }
    afx_msg void OnClose() { Default(); }
    afx_msg void OnTimer(UINT_PTR) { Default(); }
    afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
    afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    afx_msg void OnNcLButtonDown(UINT, CPoint) { Default(); }
    afx_msg LRESULT OnNcHitTest(CPoint) { return Default(); }
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
    afx_msg BOOL OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
    afx_msg void OnEnable(BOOL) { Default(); }
    afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
    afx_msg void OnKillFocus(CWnd*) { Default(); }
    afx_msg void OnSetFocus(CWnd*) { Default(); }
    afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
    afx_msg void OnWindowPosChanging(WINDOWPOS*) { Default(); }
    afx_msg void OnWindowPosChanged(WINDOWPOS*) { Default(); }
    afx_msg BOOL OnQueryEndSession() { return static_cast<BOOL>(Default()); }
    afx_msg void OnEndSession(BOOL) { Default(); }
    afx_msg UINT OnPowerBroadcast(UINT, LPARAM) { return static_cast<UINT>(Default()); }
    afx_msg void OnSessionChange(UINT, UINT) { Default(); }
    afx_msg void OnRawInput(UINT, HRAWINPUT) { Default(); }

private:
    explicit CWnd(HWND special) noexcept : m_hWnd(special) {}
    friend struct CWndAccess;
    WNDPROC super_ = nullptr;
};

// Message maps. In the class:   DECLARE_MESSAGE_MAP()
// In its source file:           BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//                                   ON_WM_PAINT()
//                                   ON_BN_CLICKED(IDC_GO, &CMyDlg::OnGo)
//                               END_MESSAGE_MAP()
// Rows are searched from the class down to CWnd; the first match handles.
#define DECLARE_MESSAGE_MAP()                                    \
protected:                                                       \
    static const ::ovelmfc::MessageMap* GetThisMessageMap();     \
    const ::ovelmfc::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const ::ovelmfc::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
    const ::ovelmfc::MessageMap* theClass::GetThisMessageMap() {                                   \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const ::ovelmfc::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                  \
    {::ovelmfc::MessageMapEntry::kEnd, 0, 0, nullptr}};                                    \
    static const ::ovelmfc::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries};  \
    return &map;                                                                           \
    }

#define OVELMFC_ROW(kind, first, last, body)                                                              \
    {kind, static_cast<UINT>(first), static_cast<UINT>(last),                                             \
     [](CWnd* wnd_, UINT message_, WPARAM wParam_, LPARAM lParam_, LRESULT& result_) {                    \
         ThisClass* self_ = static_cast<ThisClass*>(wnd_);                                                \
         (void)message_; (void)wParam_; (void)lParam_; (void)result_;                                     \
         body;                                                                                            \
     }},
#define OVELMFC_MSG(msg, body) OVELMFC_ROW(::ovelmfc::MessageMapEntry::kMessage, msg, msg, body)
#define OVELMFC_POINT() CPoint(lParam_)

#define ON_WM_PAINT() OVELMFC_MSG(WM_PAINT, self_->OnPaint())
#define ON_WM_ERASEBKGND() \
    OVELMFC_MSG(WM_ERASEBKGND, result_ = self_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam_))))
#define ON_WM_SIZE() \
    OVELMFC_MSG(WM_SIZE, self_->OnSize(static_cast<UINT>(wParam_), static_cast<short>(LOWORD(lParam_)), \
                                       static_cast<short>(HIWORD(lParam_))))
#define ON_WM_MOVE() \
    OVELMFC_MSG(WM_MOVE, self_->OnMove(static_cast<short>(LOWORD(lParam_)), static_cast<short>(HIWORD(lParam_))))
#define ON_WM_CREATE() OVELMFC_MSG(WM_CREATE, result_ = self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam_)))
#define ON_WM_DESTROY() OVELMFC_MSG(WM_DESTROY, self_->OnDestroy())
#define ON_WM_CLOSE() OVELMFC_MSG(WM_CLOSE, self_->OnClose())
#define ON_WM_TIMER() OVELMFC_MSG(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(wParam_)))
#define ON_WM_LBUTTONDOWN() OVELMFC_MSG(WM_LBUTTONDOWN, self_->OnLButtonDown(static_cast<UINT>(wParam_), OVELMFC_POINT()))
#define ON_WM_LBUTTONUP() OVELMFC_MSG(WM_LBUTTONUP, self_->OnLButtonUp(static_cast<UINT>(wParam_), OVELMFC_POINT()))
#define ON_WM_LBUTTONDBLCLK() \
    OVELMFC_MSG(WM_LBUTTONDBLCLK, self_->OnLButtonDblClk(static_cast<UINT>(wParam_), OVELMFC_POINT()))
#define ON_WM_RBUTTONDOWN() OVELMFC_MSG(WM_RBUTTONDOWN, self_->OnRButtonDown(static_cast<UINT>(wParam_), OVELMFC_POINT()))
#define ON_WM_RBUTTONUP() OVELMFC_MSG(WM_RBUTTONUP, self_->OnRButtonUp(static_cast<UINT>(wParam_), OVELMFC_POINT()))
#define ON_WM_MOUSEMOVE() OVELMFC_MSG(WM_MOUSEMOVE, self_->OnMouseMove(static_cast<UINT>(wParam_), OVELMFC_POINT()))
// The point of a wheel message is in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                                                 \
    OVELMFC_MSG(WM_MOUSEWHEEL, result_ = self_->OnMouseWheel(GET_KEYSTATE_WPARAM(wParam_),                 \
                                                             GET_WHEEL_DELTA_WPARAM(wParam_), OVELMFC_POINT()))
#define ON_WM_NCLBUTTONDOWN() \
    OVELMFC_MSG(WM_NCLBUTTONDOWN, self_->OnNcLButtonDown(static_cast<UINT>(wParam_), OVELMFC_POINT()))
#define ON_WM_NCHITTEST() OVELMFC_MSG(WM_NCHITTEST, result_ = self_->OnNcHitTest(OVELMFC_POINT()))
// One handler for every WM_CTLCOLOR* message; the last argument is the
// CTLCOLOR_* kind.
#define ON_WM_CTLCOLOR()                                                                                   \
    OVELMFC_ROW(::ovelmfc::MessageMapEntry::kMessage, WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC,                \
                result_ = reinterpret_cast<LRESULT>(self_->OnCtlColor(                                     \
                    CDC::FromHandle(reinterpret_cast<HDC>(wParam_)),                                       \
                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam_)), message_ - WM_CTLCOLORMSGBOX)))
#define ON_WM_GETMINMAXINFO() \
    OVELMFC_MSG(WM_GETMINMAXINFO, self_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam_)))
#define ON_WM_SYSCOMMAND() OVELMFC_MSG(WM_SYSCOMMAND, self_->OnSysCommand(static_cast<UINT>(wParam_), lParam_))
#define ON_WM_HELPINFO() OVELMFC_MSG(WM_HELP, result_ = self_->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam_)))
#define ON_WM_ENABLE() OVELMFC_MSG(WM_ENABLE, self_->OnEnable(static_cast<BOOL>(wParam_)))
#define ON_WM_SHOWWINDOW() \
    OVELMFC_MSG(WM_SHOWWINDOW, self_->OnShowWindow(static_cast<BOOL>(wParam_), static_cast<UINT>(lParam_)))
#define ON_WM_KILLFOCUS() \
    OVELMFC_MSG(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))))
#define ON_WM_SETFOCUS() \
    OVELMFC_MSG(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam_))))
#define ON_WM_QUERYDRAGICON() \
    OVELMFC_MSG(WM_QUERYDRAGICON, result_ = reinterpret_cast<LRESULT>(self_->OnQueryDragIcon()))
#define ON_WM_WINDOWPOSCHANGING() \
    OVELMFC_MSG(WM_WINDOWPOSCHANGING, self_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam_)))
#define ON_WM_WINDOWPOSCHANGED() \
    OVELMFC_MSG(WM_WINDOWPOSCHANGED, self_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam_)))
#define ON_WM_QUERYENDSESSION() OVELMFC_MSG(WM_QUERYENDSESSION, result_ = self_->OnQueryEndSession())
#define ON_WM_ENDSESSION() OVELMFC_MSG(WM_ENDSESSION, self_->OnEndSession(static_cast<BOOL>(wParam_)))
#define ON_WM_POWERBROADCAST() \
    OVELMFC_MSG(WM_POWERBROADCAST, result_ = self_->OnPowerBroadcast(static_cast<UINT>(wParam_), lParam_))
#define ON_WM_WTSSESSION_CHANGE()                                                    \
    OVELMFC_MSG(WM_WTSSESSION_CHANGE,                                                \
                self_->OnSessionChange(static_cast<UINT>(wParam_), static_cast<UINT>(lParam_)))
#define ON_WM_INPUT() \
    OVELMFC_MSG(WM_INPUT, self_->OnRawInput(GET_RAWINPUT_CODE_WPARAM(wParam_), reinterpret_cast<HRAWINPUT>(lParam_)))

// LRESULT Handler(WPARAM, LPARAM), for private message numbers.
#define ON_MESSAGE(message, memberFxn) OVELMFC_MSG(message, result_ = (self_->*(memberFxn))(wParam_, lParam_))
// void Handler(), for a WM_COMMAND notification of one control.
#define ON_CONTROL(code, id, memberFxn) \
    OVELMFC_ROW(::ovelmfc::MessageMapEntry::kCommand, code, id, (self_->*(memberFxn))())
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
