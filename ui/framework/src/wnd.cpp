/*
 * Binds CWnd objects to window handles and routes messages to them. A locked map ties a handle to
 * its permanent object; WindowProcedure looks the object up, tries its message map and falls back
 * to the window's former procedure. One hook binds objects while their window is being created,
 * another runs PreTranslateMessage on retrieved messages. RunOnWindowThread queues work under a
 * ticket and posts that ticket, and WindowProcedure then runs the work on the window's thread.
 * WM_NCDESTROY leads to FinishDestroy, which undoes the binding and drops work still queued.
 */
#include <ovelmfc/wnd.h>

#include <ovelmfc/app.h>
#include <ovelmfc/handoff.h>
#include <ovel/text.h>

#include "module_state.h"
#include "per_thread.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

using ovelmfc::MessageMap;
using ovelmfc::MessageMapEntry;

// Private parts of CWnd that the window procedure and the hooks work on.
struct CWndAccess {
    static void Subclass(CWnd* w, HWND h);
    static void FinishDestroy(CWnd* w, HWND h);
    static std::unique_ptr<CWnd> MakeTemporary(HWND h) {
        auto w = std::make_unique<CWnd>();
        w->m_hWnd = h;
        return w;
    }
    static void ForgetHandle(CWnd* w) { w->m_hWnd = nullptr; }
    static CWnd Special(HWND h) { return CWnd(h); }
};

namespace {

using namespace ovelmfc::detail;

// Built on first use, as is the map below, so CWnd objects with static lifetime elsewhere can rely
// on both during start-up.
std::mutex& MapLock() {
    static std::mutex lock;
    return lock;
}
std::unordered_map<HWND, CWnd*>& PermanentMap() {
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}
void MapAdd(HWND h, CWnd* w) {
    std::lock_guard<std::mutex> guard(MapLock());
    PermanentMap()[h] = w;
}
void MapRemove(HWND h, CWnd* w) {
    std::lock_guard<std::mutex> guard(MapLock());
    auto it = PermanentMap().find(h);
    // Erased only while the entry still names `w`; a handle that has since been bound to another
    // object keeps its entry.
    if (it != PermanentMap().end() && it->second == w) PermanentMap().erase(it);
}

// Wrappers of windows that are not this module's, per thread.
class TemporaryWindows {
public:
    ~TemporaryWindows() {
        for (auto& entry : map_) CWndAccess::ForgetHandle(entry.second.get());
    }
    CWnd* Get(HWND h) {
        auto it = map_.find(h);
        if (it != map_.end()) return it->second.get();
        // A threshold, not a limit: pruning drops wrappers of windows that no longer exist, so the
        // wrapper of a living window stays valid and the map can grow past 128.
        if (map_.size() >= 128) Prune();
        return map_.emplace(h, CWndAccess::MakeTemporary(h)).first->second.get();
    }

private:
    void Prune() {
        for (auto it = map_.begin(); it != map_.end();) {
            if (::IsWindow(it->first)) { ++it; continue; }
            CWndAccess::ForgetHandle(it->second.get());
            it = map_.erase(it);
        }
    }
    std::unordered_map<HWND, std::unique_ptr<CWnd>> map_;
};

// The message being handled on this thread, for CWnd::Default.
struct CurrentMessage {
    CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Points into the stack frame of the innermost WindowProcedure call, and is null when no message
// is being handled.
thread_local CurrentMessage* t_current = nullptr;

// Window creation: the next window created on this thread is subclassed at
// HCBT_CREATEWND, so that it sees its first messages (WM_CREATE,
// WM_INITDIALOG) through its object.
thread_local CWnd* t_creating = nullptr;
// Nested creations on one thread share this hook; the count below tells when the last of them is
// done.
thread_local HHOOK t_cbt_hook = nullptr;
thread_local int t_cbt_users = 0;

LRESULT CALLBACK CreationHookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && t_creating) {
        HWND h = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        ::GetClassNameW(h, cls, 16);
        // The system makes input-method windows of its own along the way.
        if (!ovel::EqualsNoCase(cls, L"IME")) {
            CWnd* w = t_creating;
            // Cleared before binding, so that windows created next, such as a dialog's controls,
            // are not bound to the same object.
            t_creating = nullptr;
            CWndAccess::Subclass(w, h);
        }
    }
    // The next hook's answer must be returned as it is: a nonzero value would stop the window from
    // being created.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Pre-translation: a message hook on every thread that has windows of this
// module, so that their PreTranslateMessage runs whatever loop pumps them
// (the host program's, a modal loop, a message box's).
thread_local HHOOK t_message_hook = nullptr;
std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}
// t_message_hook is visible to its own thread alone; this shared list lets RemoveMessageHooks
// reach the hooks of the other threads.
std::vector<HHOOK>& InstalledHooks() {
    static std::vector<HHOOK> hooks;
    return hooks;
}

// Asks the target window first, then its parents, up to the first window that is not a child. For
// a key pressed in a dialog's edit field that means the field, then the dialog. The stop matters
// because GetParent would go on to a popup's owner.
bool PreTranslateWalk(MSG* msg) {
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(msg)) return true;
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return false;
}

LRESULT CALLBACK MessageHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // The hook also fires when a loop merely peeks without removing; acting then would translate
    // the same message twice.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        if (msg->hwnd && msg->message != WM_NULL && PreTranslateWalk(msg)) {
            // A hook cannot take a message out of the loop, so a consumed one is blanked and its
            // dispatch does nothing.
            msg->message = WM_NULL;
            msg->wParam = 0;
            msg->lParam = 0;
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void EnsureMessageHook() {
    if (t_message_hook) return;
    t_message_hook = ::SetWindowsHookExW(WH_GETMESSAGE, &MessageHookProc, nullptr, ::GetCurrentThreadId());
    if (!t_message_hook) return;
    std::lock_guard<std::mutex> guard(HookLock());
    InstalledHooks().push_back(t_message_hook);
}

// Work handed to windows, by window and ticket. The hand-off message carries
// only the ticket: a message posted by anyone else names no work, or work
// that was queued for that window anyway.
struct HandoffQueue {
    std::mutex lock;
    std::unordered_map<HWND, std::map<LPARAM, std::function<void()>>> work;
    LPARAM last_ticket = 0;
};
// Never destroyed: windows may end during the process's static destruction.
HandoffQueue& Handoffs() {
    static HandoffQueue* queue = new HandoffQueue;
    return *queue;
}

// The work of `ticket` for `h`, taken out of the queue; empty when there is none.
std::function<void()> TakeHandoff(HWND h, LPARAM ticket) {
    HandoffQueue& q = Handoffs();
    std::lock_guard<std::mutex> guard(q.lock);
    auto window = q.work.find(h);
    if (window == q.work.end()) return {};
    auto it = window->second.find(ticket);
    if (it == window->second.end()) return {};
    // Moved out under the lock but run by the caller after it is released, so the work itself may
    // hand off more work.
    std::function<void()> work = std::move(it->second);
    window->second.erase(it);
    // Windows with nothing pending keep no entry.
    if (window->second.empty()) q.work.erase(window);
    return work;
}

void DropQueuedHandoffs(HWND h) {
    MSG msg;
    UINT handoff = HandoffMessage();
    while (::PeekMessageW(&msg, h, handoff, handoff, PM_REMOVE)) {
    }
    std::map<LPARAM, std::function<void()>> dropped;
    {
        HandoffQueue& q = Handoffs();
        std::lock_guard<std::mutex> guard(q.lock);
        auto window = q.work.find(h);
        if (window == q.work.end()) return;
        dropped.swap(window->second);
        q.work.erase(window);
    }
    // Released outside the lock: the work's captures may hand off again.
}

// True in the program itself, false in a DLL that the program has loaded.
bool IsProgramModule() { return AfxGetInstanceHandle() == ::GetModuleHandleW(nullptr); }

}  // namespace

void CWndAccess::Subclass(CWnd* w, HWND h) {
    w->m_hWnd = h;
    // Entered before the procedure is swapped below: WindowProcedure treats a handle it cannot
    // find as unbound and would bypass the object.
    MapAdd(h, w);
    EnsureMessageHook();
    w->PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ovelmfc::detail::WindowProcedure)));
    // If the window already ran WindowProcedure, storing that as super_ would make DefWindowProc
    // call itself without end.
    if (old != &ovelmfc::detail::WindowProcedure) w->super_ = old;
}

void CWndAccess::FinishDestroy(CWnd* w, HWND h) {
    // The old procedure is put back only while ours is still the outermost. If someone subclassed
    // the window later, their procedure stays in place.
    if (w->super_ &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(h, GWLP_WNDPROC)) == &ovelmfc::detail::WindowProcedure)
        ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w->super_));
    MapRemove(h, w);
    DropQueuedHandoffs(h);
    w->m_hWnd = nullptr;
    w->super_ = nullptr;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == w) {
        app->m_pMainWnd = nullptr;
        // In a DLL the message loop belongs to the host, which must not quit because this module's
        // main window closed.
        if (IsProgramModule()) ::PostQuitMessage(0);
    }
    // Comes last because an override may delete the object; neither this function nor
    // WindowProcedure touches `w` afterwards.
    w->PostNcDestroy();
}

namespace ovelmfc::detail {

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hwnd);
    // Also covers messages that arrive after the object has let go of the window.
    if (!w) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    // Handled ahead of WindowProc, so overrides and message maps do not see hand-offs. An unknown
    // ticket yields an empty function and is ignored.
    if (message == HandoffMessage()) {
        if (std::function<void()> work = TakeHandoff(hwnd, lParam)) work();
        return 0;
    }
    CurrentMessage current = {w, message, wParam, lParam};
    // Handlers can send messages that re-enter here. Restoring the outer record lets Default still
    // find the right message after such a nested call.
    CurrentMessage* outer = t_current;
    t_current = &current;
    LRESULT result = w->WindowProc(message, wParam, lParam);
    t_current = outer;
    // The handler may have detached or deleted the object meanwhile. The pointer is therefore only
    // compared with the map's entry, not followed, before the clean-up.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == w) CWndAccess::FinishDestroy(w, hwnd);
    return result;
}

LPCWSTR DefaultWindowClass() {
    static const wchar_t kName[] = L"OvelMfcWnd";
    static std::once_flag once;
    // Threads may create their first windows at the same time; the class is still registered just
    // once.
    std::call_once(once, [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        // Bound windows get WindowProcedure through Subclass, so super_ becomes DefWindowProcW for
        // this class.
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kName;
        ::RegisterClassExW(&wc);
    });
    return kName;
}

CreationHook::CreationHook(CWnd* wnd) : previous_(t_creating) {
    if (t_cbt_users++ == 0)
        t_cbt_hook = ::SetWindowsHookExW(WH_CBT, &CreationHookProc, nullptr, ::GetCurrentThreadId());
    t_creating = wnd;
}

CreationHook::~CreationHook() {
    // Puts back an outer guard's pending object, and withdraws this one if no window was created.
    t_creating = previous_;
    if (--t_cbt_users == 0 && t_cbt_hook) {
        ::UnhookWindowsHookEx(t_cbt_hook);
        t_cbt_hook = nullptr;
    }
}

void RemoveMessageHooks() {
    std::lock_guard<std::mutex> guard(HookLock());
    for (HHOOK h : InstalledHooks()) ::UnhookWindowsHookEx(h);
    InstalledHooks().clear();
}

UINT HandoffMessage() {
    // The system gives the same number for the same string, so the value is fixed for the session
    // and stays clear of messages that window classes define for themselves.
    static const UINT message = ::RegisterWindowMessageW(L"OvelMfc.RunOnWindowThread");
    return message;
}

}  // namespace ovelmfc::detail

// True means the work was posted, not that it has run: if the window ends first, the work is
// destroyed without running. False means it will not run, because the window is gone, is not bound
// in this module, or could not be posted to.
bool ovelmfc::RunOnWindowThread(HWND window, std::function<void()> work) {
    HandoffQueue& q = Handoffs();
    LPARAM ticket = 0;
    {
        // Checked under the queue's lock: a window's destruction leaves the
        // map before its queue is dropped, so no work is queued after that.
        std::lock_guard<std::mutex> guard(q.lock);
        if (!::IsWindow(window) || !CWnd::FromHandlePermanent(window)) return false;
        ticket = ++q.last_ticket;
        if (ticket <= 0) ticket = q.last_ticket = 1;
        q.work[window].emplace(ticket, std::move(work));
    }
    if (::PostMessageW(window, HandoffMessage(), 0, ticket)) return true;
    // Not posted: the work is taken back (unless the window's end dropped it).
    std::function<void()> unposted = TakeHandoff(window, ticket);
    return false;
}

// These four carry z-order constants in place of real window handles, for use as `insertAfter` in
// SetWindowPos. They are not in the permanent map, so their destructors destroy nothing.
const CWnd CWnd::wndTop = CWndAccess::Special(HWND_TOP);
const CWnd CWnd::wndBottom = CWndAccess::Special(HWND_BOTTOM);
const CWnd CWnd::wndTopMost = CWndAccess::Special(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost = CWndAccess::Special(HWND_NOTOPMOST);

CWnd::~CWnd() {
    // Only the permanent object destroys its window; temporary wrappers fail this test. The
    // derived parts are already gone here, so messages sent during the destruction reach CWnd's
    // own handlers. A class that needs its handlers to run must destroy the window earlier.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
        if (m_hWnd) UnsubclassWindow();  // another thread's window: let it go
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    // RunOnWindowThread calls this while holding the queue's lock, so code that holds MapLock must
    // not take the queue's lock.
    std::lock_guard<std::mutex> guard(MapLock());
    auto it = PermanentMap().find(hwnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    // The wrapper belongs to the calling thread and may be pruned once its window is gone, so the
    // pointer should not be kept.
    return ovelmfc::detail::PerThread<TemporaryWindows>().Get(hwnd);
}

// Binds without replacing the window procedure: the object takes part in pre-translation and
// reflected notifications, but its message map does not see the window's messages. SubclassWindow
// adds that.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    m_hWnd = hwnd;
    MapAdd(hwnd, this);
    EnsureMessageHook();
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) MapRemove(h, this);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // One object per window and one window per object. A null handle, such as a missing dialog
    // item, is refused here as well.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    CWndAccess::Subclass(this, hwnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return nullptr;
    // Must come before Detach, which clears m_hWnd.
    if (super_) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super_));
    super_ = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    // A control id only means something for a child; for others it would be
    // taken as a menu.
    HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, menu, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    if (m_hWnd) return FALSE;
    // A class may be given as an atom, a small number in place of a pointer, so that is ruled out
    // before the first character is read.
    if (!className || (!IS_INTRESOURCE(className) && !*className)) className = DefaultWindowClass();
    HWND h = nullptr;
    {
        CreationHook hook(this);
        h = ::CreateWindowExW(exStyle, className, windowName ? windowName : L"", style, x, y, width, height, parent,
                              idOrMenu, AfxGetInstanceHandle(), param);
    }
    // Normally the hook has bound the object by now. If it could not, the window is bound late and
    // the object has missed its creation messages.
    if (h && !m_hWnd) SubclassWindow(h);
    return h != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

const MessageMap* CWnd::GetThisMessageMap() {
    // Root of the chain: no base map and just the end marker, so a search through the maps stops
    // here.
    static const MessageMapEntry entries[] = {{MessageMapEntry::kEnd, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Goes from the most derived class to the base, and the first match ends the search. A handler
    // that wants the standard behaviour as well must call Default itself.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->kind != MessageMapEntry::kEnd; ++e) {
            // A message entry covers the range first to last. Any other entry matches WM_COMMAND,
            // with the notification code in first and the control id in last: a wParam of
            // 0x00000001 fits first 0, last 1.
            bool match = e->kind == MessageMapEntry::kMessage
                             ? message >= e->first && message <= e->last
                             : message == WM_COMMAND && HIWORD(wParam) == e->first && LOWORD(wParam) == e->last;
            if (!match) continue;
            LRESULT r = 0;
            e->handler(this, message, wParam, lParam, r);
            *result = r;
            return TRUE;
        }
    }
    // Owner drawing is the control's business: reflect it.
    CWnd* child = nullptr;
    if (message == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For menus hwndItem holds a menu handle, not a window.
        if (dis->CtlType != ODT_MENU) child = FromHandlePermanent(dis->hwndItem);
    } else if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // This structure carries no window handle, so the control is found by its id.
        if (mis->CtlType != ODT_MENU) child = FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID)));
    }
    return child && child != this && child->OnChildNotify(message, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // For a subclassed system control this is the control's own procedure, which does its drawing
    // and editing.
    if (super_) return ::CallWindowProcW(super_, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

LRESULT CWnd::Default() {
    // Repeats the message with its original parameters. Outside a handler, or called on another
    // window's object, there is nothing to repeat and the result is 0.
    if (!t_current || t_current->wnd != this) return 0;
    return DefWindowProc(t_current->message, t_current->wParam, t_current->lParam);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

// The RECT is passed as two POINTs, its top-left and bottom-right corners, hence the count of 2.
void CWnd::ClientToScreen(LPRECT rc) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rc), 2); }
void CWnd::ScreenToClient(LPRECT rc) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rc), 2); }

void CWnd::CenterWindow(CWnd* alternateOwner) {
    HWND over = alternateOwner ? alternateOwner->m_hWnd : nullptr;
    // Without a given window, a child is centred on its parent and any other window on its owner.
    if (!over) over = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT area = {};
    // A hidden or minimised window has no useful position, so the work area of the screen takes
    // its place.
    if (over && ::IsWindowVisible(over) && !::IsIconic(over)) {
        ::GetWindowRect(over, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT self = {};
    ::GetWindowRect(m_hWnd, &self);
    // Half of the spare room goes on each side: a window 400 wide in an area from 0 to 1000 lands
    // at 300.
    int x = area.left + ((area.right - area.left) - (self.right - self.left)) / 2;
    int y = area.top + ((area.bottom - area.top) - (self.bottom - self.top)) / 2;
    // The sums above are in screen coordinates, but a child is placed relative to its parent's
    // client area.
    if (GetStyle() & WS_CHILD) {
        POINT p = {x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    // One more for the terminating null. The reported length can exceed the real one, and
    // ReleaseBuffer then shortens the string to what was copied.
    wchar_t* buffer = text.GetBufferSetLength(n + 1);
    ::GetWindowTextW(m_hWnd, buffer, n + 1);
    text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    // Emptied first, so a missing control leaves no old text behind and the result is 0.
    text.Empty();
    HWND item = ::GetDlgItem(m_hWnd, id);
    if (!item) return 0;
    FromHandle(item)->GetWindowText(text);
    return text.GetLength();
}

CFont* CWnd::GetFont() const {
    // Null when the window uses the system font. Otherwise the font stays the window's, and the
    // wrapper is temporary.
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    DWORD style = GetStyle();
    // Removal comes first, so a bit named in both `remove` and `add` ends up set.
    DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // Frame styles are cached by the system and show after a SetWindowPos with SWP_FRAMECHANGED,
    // which callers pass in `flags`.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    // Stops at the first window that is not a child and does not go on to that window's owner.
    return FromHandle(h);
}

HWND CWnd::GetSafeOwner(CWnd* parent) {
    HWND h = parent ? parent->m_hWnd : nullptr;
    if (!h) {
        // Without a usable parent the main window serves as owner. The climb below then finds a
        // top-level window, since a child cannot own a dialog; the result is null when there is no
        // main window either.
        CWnd* main = AfxGetMainWnd();
        h = main ? main->m_hWnd : nullptr;
    }
    while (h && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return h;
}
