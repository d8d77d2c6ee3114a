/*
 * Wraps GDI objects and device contexts. A CGdiObject owns the handle attached to it, while
 * FromHandle lends a per-thread temporary wrapper that is detached before it is dropped, so the
 * handle outlives it. CDC notes in release_ whether its destructor deletes the context; the paint
 * and client classes attach theirs without that duty and give it back themselves. CMemDC collects
 * drawing in a bitmap and copies it to the target when it is destroyed.
 */
#include <ovelmfc/gdi.h>

#include <ovelmfc/app.h>
#include <ovelmfc/wnd.h>

#include "per_thread.h"

#include <deque>
#include <map>
#include <memory>
#include <typeindex>

namespace {

// Temporary wrappers of handles the caller does not own, one per handle,
// type and thread. The oldest are dropped when many have gathered; a wrapper
// lives far longer than the drawing code that asked for it.
template <typename Wrapper, typename Handle>
class TemporaryPool {
public:
    // Detached first, because the wrapper's destructor would otherwise delete a handle that
    // belongs to someone else.
    ~TemporaryPool() {
        for (auto& entry : map_) entry.second->Detach();
    }
    Wrapper* Get(Handle h) {
        if (!h) return nullptr;
        auto it = map_.find(h);
        if (it != map_.end()) return it->second.get();
        // At 512 entries the 256 oldest go, whether or not their handles are still in use. A
        // pointer from FromHandle is therefore for immediate use and must not be stored.
        if (order_.size() >= kLimit) {
            for (size_t i = 0; i < kLimit / 2; ++i) {
                auto old = map_.find(order_.front());
                if (old != map_.end()) { old->second->Detach(); map_.erase(old); }
                order_.pop_front();
            }
        }
        auto w = std::make_unique<Wrapper>();
        w->Attach(h);
        Wrapper* raw = w.get();
        map_.emplace(h, std::move(w));
        order_.push_back(h);
        return raw;
    }

private:
    static constexpr size_t kLimit = 512;
    std::map<Handle, std::unique_ptr<Wrapper>> map_;
    std::deque<Handle> order_;
};

template <typename Wrapper, typename Handle>
Wrapper* Temporary(Handle h) {
    return ovelmfc::detail::PerThread<TemporaryPool<Wrapper, Handle>>().Get(h);
}

}  // namespace

CGdiObject::~CGdiObject() = default;

// The creating methods pass their result straight in: a failed creation arrives as null, returns
// FALSE and leaves the object held so far untouched.
BOOL CGdiObject::Attach(HGDIOBJ h) noexcept {
    if (!h) return FALSE;
    handle_.reset(h);
    return TRUE;
}

// Ownership passes to the caller, and nothing is deleted here.
HGDIOBJ CGdiObject::Detach() noexcept { return handle_.release(); }

BOOL CGdiObject::DeleteObject() noexcept {
    if (!handle_) return FALSE;
    handle_.reset();
    return TRUE;
}

CPen* CPen::FromHandle(HPEN h) { return Temporary<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return Temporary<CBrush>(h); }
CFont* CFont::FromHandle(HFONT h) { return Temporary<CFont>(h); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return Temporary<CBitmap>(h); }
CRgn* CRgn::FromHandle(HRGN h) { return Temporary<CRgn>(h); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCWSTR face) {
    return Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR face, CDC* dc) {
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, face ? face : L"", LF_FACESIZE);
    int dpi = 0;
    if (dc) {
        dpi = ::GetDeviceCaps(dc->m_hDC, LOGPIXELSY);
    } else {
        const ovel::WindowDc screen(nullptr);
        dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
    // The size is in tenths of a point, and 720 of those make an inch: 90 at 96 dpi gives 12. The
    // minus sign asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(pointSize, dpi, 720);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT id) {
    return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height));
}

CDC::~CDC() {
    if (release_ == Release::Delete && m_hDC) ::DeleteDC(m_hDC);
}

BOOL CDC::Attach(HDC dc) noexcept {
    // An attached context stays the caller's: with Release::None neither the destructor nor
    // DeleteDC deletes it.
    if (!dc) return FALSE;
    m_hDC = dc;
    release_ = Release::None;
    return TRUE;
}

HDC CDC::Detach() noexcept {
    HDC dc = m_hDC;
    m_hDC = nullptr;
    release_ = Release::None;
    return dc;
}

CDC* CDC::FromHandle(HDC dc) { return Temporary<CDC>(dc); }

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    // Created before the old context is deleted, so a failure keeps the old one and `dc` may even
    // be this object.
    HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!h) return FALSE;
    DeleteDC();
    m_hDC = h;
    release_ = Release::Delete;
    return TRUE;
}

BOOL CDC::DeleteDC() noexcept {
    if (!m_hDC || release_ != Release::Delete) return FALSE;
    ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    release_ = Release::None;
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pen) {
    // Returns a temporary wrapper of the object that was selected before, for the caller to select
    // again when done. A null pen selects nothing and gives null back.
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen ? static_cast<HGDIOBJ>(*pen) : nullptr)));
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(
        static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? static_cast<HGDIOBJ>(*brush) : nullptr)));
}
CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? static_cast<HGDIOBJ>(*font) : nullptr)));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(
        static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? static_cast<HGDIOBJ>(*bitmap) : nullptr)));
}

CSize CDC::GetTextExtent(const CString& text) const noexcept {
    SIZE s = {};
    ::GetTextExtentPoint32W(m_hDC, text, text.GetLength(), &s);
    return s;
}

void CDC::FillSolidRect(const RECT* rc, COLORREF color) noexcept {
    // Opaque text output with no characters just fills the rectangle with the background colour,
    // so no brush is needed; the old colour is put back afterwards.
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rc, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) noexcept {
    RECT rc = {x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
}

CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd->GetSafeHwnd()) { Attach(::BeginPaint(hwnd_, &m_ps)); }
CPaintDC::~CPaintDC() {
    ::EndPaint(hwnd_, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd ? wnd->GetSafeHwnd() : nullptr) { Attach(::GetDC(hwnd_)); }
CClientDC::~CClientDC() {
    // Detach hands over the context and clears m_hDC, so the base destructor finds nothing left to
    // free.
    if (m_hDC) ::ReleaseDC(hwnd_, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd)
    : CClientDC(wnd ? wnd->GetSafeHwnd() : nullptr, ::GetWindowDC(wnd ? wnd->GetSafeHwnd() : nullptr)) {}

CMemDC::CMemDC(CDC& target, const CRect& area) : target_(target), area_(area) {
    mem_.CreateCompatibleDC(&target);
    // Made from the target, because a new memory context holds a monochrome bitmap and would yield
    // another one. An empty area still gets one pixel each way.
    bitmap_.CreateCompatibleBitmap(&target, area.Width() > 0 ? area.Width() : 1, area.Height() > 0 ? area.Height() : 1);
    old_ = mem_.SelectObject(static_cast<HGDIOBJ>(bitmap_));
    // Drawing uses the target's coordinates.
    ::SetWindowOrgEx(mem_, area.left, area.top, nullptr);
}

CMemDC::~CMemDC() {
    ::SetWindowOrgEx(mem_, 0, 0, nullptr);
    // With the origin back at 0,0 the bitmap's corner is the source. For an area at 10,20, what
    // was drawn at 10,20 lies in bitmap pixel 0,0 and returns to 10,20.
    target_.BitBlt(area_.left, area_.top, area_.Width(), area_.Height(), &mem_, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected, so the old one goes back before the members
    // are destroyed.
    mem_.SelectObject(old_);
}
