// GDI objects and device contexts.
//
// Objects own their handle unless it was attached with FromHandle: those
// temporary wrappers belong to the layer (one per handle and thread) and stay
// valid while the caller draws.
#pragma once

#include <ovelmfc/cstring.h>
#include <ovelmfc/types.h>

#include <ovel/unique_handle.h>

#include <windows.h>

// Wraps GDI handles and device contexts in classes whose methods mostly pass straight on to the
// Windows call of the same name. Pens, brushes, fonts, bitmaps and regions share one base that
// holds the handle; their inline creators make the object with the Windows call and give it to
// Attach. A CDC carries the HDC that drawing goes to, and its subclasses differ in where that HDC
// comes from and how it is given back. The usual order is to select an object, draw, and select
// the previous one back before the object is deleted.
class CWnd;
class CDC;

// Copying is disabled because two wrappers owning the same handle would both delete it. Attach
// accepts any HGDIOBJ, so keeping the kind of handle in line with the derived class is up to the
// caller.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const noexcept { return handle_.get(); }
    operator HGDIOBJ() const noexcept { return handle_.get(); }
    BOOL Attach(HGDIOBJ h) noexcept;
    HGDIOBJ Detach() noexcept;
    BOOL DeleteObject() noexcept;
    // Returns the number of bytes stored in out, 0 on failure.
    int GetObject(int size, void* out) const noexcept { return ::GetObjectW(handle_.get(), size, out); }

private:
    ovel::UniqueGdiObject<HGDIOBJ> handle_;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // The result of CreatePen is dropped here; a caller that must know whether it worked tests
    // GetSafeHandle().
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    operator HPEN() const noexcept { return static_cast<HPEN>(GetSafeHandle()); }
    static CPen* FromHandle(HPEN h);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    operator HBRUSH() const noexcept { return static_cast<HBRUSH>(GetSafeHandle()); }
    static CBrush* FromHandle(HBRUSH h);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCWSTR face);
    BOOL CreateFontIndirect(const LOGFONTW* lf) { return Attach(::CreateFontIndirectW(lf)); }
    // pointSize in tenths of a point, scaled for the DC (the screen when null).
    BOOL CreatePointFont(int pointSize, LPCWSTR face, CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* lf) const noexcept { return GetObject(sizeof(LOGFONTW), lf); }
    operator HFONT() const noexcept { return static_cast<HFONT>(GetSafeHandle()); }
    static CFont* FromHandle(HFONT h);
};

class CBitmap : public CGdiObject {
public:
    // A bitmap resource of the module that owns the calling code.
    BOOL LoadBitmap(UINT id);
    // Pass the DC that will finally be drawn to. A fresh memory DC holds a 1 by 1 monochrome
    // bitmap, so a bitmap compatible with it would be monochrome too.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Rows in bits are padded to 16-bit units: 17 pixels at 1 bit each need 3 bytes and take 4.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    int GetBitmap(BITMAP* bm) const noexcept { return GetObject(sizeof(BITMAP), bm); }
    operator HBITMAP() const noexcept { return static_cast<HBITMAP>(GetSafeHandle()); }
    static CBitmap* FromHandle(HBITMAP h);
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* rc) { return Attach(::CreateRectRgnIndirect(rc)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    BOOL CreatePolygonRgn(const POINT* points, int count, int mode) {
        return Attach(::CreatePolygonRgn(points, count, mode));
    }
    // This object must already hold a region, since the call overwrites an existing one and
    // creates none. a must not be null; b may be for RGN_COPY, which reads one source.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) noexcept {
        return ::CombineRgn(*this, *a, b ? static_cast<HRGN>(*b) : nullptr, mode);
    }
    BOOL PtInRegion(int x, int y) const noexcept { return ::PtInRegion(*this, x, y); }
    operator HRGN() const noexcept { return static_cast<HRGN>(GetSafeHandle()); }
    static CRgn* FromHandle(HRGN h);
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Null until a DC is attached or created; the inline drawing methods pass it on unchecked.
    HDC m_hDC = nullptr;

    HDC GetSafeHdc() const noexcept { return m_hDC; }
    operator HDC() const noexcept { return m_hDC; }
    BOOL Attach(HDC dc) noexcept;
    HDC Detach() noexcept;
    static CDC* FromHandle(HDC dc);

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC() noexcept;

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // Unlike the other overloads this returns the kind of clip region, not the previous object.
    // GDI clips with a copy, so rgn may be deleted afterwards; null removes the clip region.
    int SelectObject(CRgn* rgn) noexcept { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(*rgn) : nullptr); }
    // Returns the object that was selected before. Keep it and select it back, because GDI does
    // not delete a pen, brush or bitmap properly while it is selected in a DC.
    HGDIOBJ SelectObject(HGDIOBJ obj) noexcept { return ::SelectObject(m_hDC, obj); }
    HGDIOBJ SelectStockObject(int index) noexcept { return ::SelectObject(m_hDC, ::GetStockObject(index)); }
    int SelectClipRgn(CRgn* rgn) noexcept { return SelectObject(rgn); }
    int IntersectClipRect(const RECT* rc) noexcept {
        return ::IntersectClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom);
    }
    int ExcludeClipRect(const RECT* rc) noexcept {
        return ::ExcludeClipRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom);
    }
    int SaveDC() noexcept { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or a negative one counted back from the latest state, so
    // -1 undoes the last SaveDC.
    BOOL RestoreDC(int saved) noexcept { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const noexcept { return ::GetDeviceCaps(m_hDC, index); }

    COLORREF SetTextColor(COLORREF c) noexcept { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const noexcept { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) noexcept { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) noexcept { return ::SetBkMode(m_hDC, mode); }
    UINT SetTextAlign(UINT align) noexcept { return ::SetTextAlign(m_hDC, align); }
    int SetStretchBltMode(int mode) noexcept { return ::SetStretchBltMode(m_hDC, mode); }

    BOOL TextOut(int x, int y, const CString& text) noexcept {
        return ::TextOutW(m_hDC, x, y, text, text.GetLength());
    }
    // With DT_CALCRECT nothing is drawn and rc is changed to the size the text needs.
    int DrawText(const CString& text, LPRECT rc, UINT format) noexcept {
        return ::DrawTextW(m_hDC, text, text.GetLength(), rc, format);
    }
    CSize GetTextExtent(const CString& text) const noexcept;
    BOOL GetTextMetrics(TEXTMETRICW* tm) const noexcept { return ::GetTextMetricsW(m_hDC, tm); }

    void FillSolidRect(const RECT* rc, COLORREF color) noexcept;
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) noexcept;
    // The right and bottom edges are left out: a rectangle from 0 to 10 fills pixels 0 to 9. brush
    // must not be null.
    void FillRect(const RECT* rc, CBrush* brush) noexcept { ::FillRect(m_hDC, rc, *brush); }
    void FrameRect(const RECT* rc, CBrush* brush) noexcept { ::FrameRect(m_hDC, rc, *brush); }
    BOOL Rectangle(int l, int t, int r, int b) noexcept { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* rc) noexcept { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) noexcept { return ::Ellipse(m_hDC, l, t, r, b); }
    // corner is the full width and height of the rounding ellipse, so {10, 10} gives a radius of
    // 5.
    BOOL RoundRect(const RECT* rc, POINT corner) noexcept {
        return ::RoundRect(m_hDC, rc->left, rc->top, rc->right, rc->bottom, corner.x, corner.y);
    }
    // old starts at zero, so a failed call returns (0, 0).
    CPoint MoveTo(int x, int y) noexcept { POINT old = {}; ::MoveToEx(m_hDC, x, y, &old); return old; }
    BOOL LineTo(int x, int y) noexcept { return ::LineTo(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF c) noexcept { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const noexcept { return ::GetPixel(m_hDC, x, y); }
    BOOL DrawIcon(int x, int y, HICON icon) noexcept { return ::DrawIcon(m_hDC, x, y, icon); }

    // A null src suits raster operations that read no source, such as PATCOPY or BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) noexcept {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) noexcept {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }

protected:
    enum class Release { None, Delete };
    Release release_ = Release::None;
};

// The DC of a WM_PAINT handler.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps = {};

private:
    // EndPaint needs the window as well as m_ps.
    HWND hwnd_;
};

// The client area's DC (GetDC / ReleaseDC).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    // For a derived class that obtained the DC in its own way; the window is kept because
    // ReleaseDC needs it next to the DC.
    CClientDC(HWND hwnd, HDC dc) : hwnd_(hwnd) { Attach(dc); }
    HWND hwnd_;
};

// The whole window's DC (GetWindowDC / ReleaseDC).
class CWindowDC : public CClientDC {
public:
    // Adds only another way to get the DC. The inherited destructor serves both kinds, as
    // ReleaseDC takes DCs from GetDC and GetWindowDC alike.
    explicit CWindowDC(CWnd* wnd);
};

// Double buffer: drawing goes to a memory bitmap the size of `area`, which
// is copied to the target in one BitBlt when the object goes away.
class CMemDC {
public:
    CMemDC(CDC& target, const CRect& area);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;
    CDC& GetDC() noexcept { return mem_; }

private:
    // Held by reference, so the target must outlive this object.
    CDC& target_;
    CRect area_;
    CDC mem_;
    CBitmap bitmap_;
    // Members are destroyed in reverse order, bitmap_ before mem_, so the bitmap has to be out of
    // mem_ before the destructor's body ends; this is the handle to select in its place.
    HGDIOBJ old_ = nullptr;
};
