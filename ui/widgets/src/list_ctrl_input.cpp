// CEvoListCtrl: mouse, wheel, timers, the built-in scroll bar's behaviour
// and the tooltip for cut texts.
#include <widgets/list_ctrl.h>

#include <widgets/kit.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---------------------------------------------------------------- scrolling

int CEvoListCtrl::ThumbOffsetFor(int offset) const {
    // Scales the list offset by free track over hidden content and adds 0.5 to round to the
    // nearest pixel. With 800 hidden pixels and 100 free ones, offset 400 gives 400 * 100 / 800 =
    // 50. When everything fits, the early return above also avoids a division by zero.
    const int hidden = TotalHeight() - VisibleHeight();
    if (hidden <= 0) return 0;
    return static_cast<int>(static_cast<float>(offset) * static_cast<float>(FreeTrack()) / static_cast<float>(hidden) +
                            0.5f);
}

int CEvoListCtrl::ScrollOffsetFor(int thumbOffset) const {
    // A track no longer than the 15-pixel thumb leaves nothing to divide by.
    const int free = FreeTrack();
    if (free <= 0) return 0;
    // Inverse of ThumbOffsetFor, but coarser: with 800 hidden pixels on 100 free ones, each thumb
    // pixel stands for 8 list pixels, so a round trip may not give back the same offset.
    return static_cast<int>(static_cast<float>(thumbOffset) * static_cast<float>(TotalHeight() - VisibleHeight()) /
                                static_cast<float>(free) +
                            0.5f);
}

void CEvoListCtrl::MoveThumbTo(int thumbOffset) {
    if (!BarShown()) return;
    // The offset counts from the top of the track. The outer max makes the track's top win if the
    // thumb is taller than the track.
    const int top =
        std::max(m_rcTrack.top, std::min(m_rcTrack.top + thumbOffset, m_rcTrack.bottom - m_rcThumb.Height()));
    m_rcThumb.OffsetRect(0, top - m_rcThumb.top);
}

void CEvoListCtrl::ScrollListBy(int delta) {
    // std::clamp needs its upper bound to be no smaller than its lower one, hence the max with 0
    // for a negative maximum.
    const int offset = std::clamp(m_nScrollOffset + delta, 0, std::max(m_nMaxScrollOffset, 0));
    MoveThumbTo(ThumbOffsetFor(offset));
    m_nScrollOffset = offset;
    Invalidate(FALSE);
}

// Changes the offset alone and leaves m_rcThumb where it is, whereas ScrollListBy moves both.
void CEvoListCtrl::SetScrollOffset(int offset) {
    m_nScrollOffset = std::clamp(offset, 0, std::max(m_nMaxScrollOffset, 0));
    Invalidate(FALSE);
}

// ---------------------------------------------------------------- hit tests

int CEvoListCtrl::HitTestHeaderColumn(CPoint point) const {
    if (m_nHeaderHeight <= 0 || point.x < 0 || point.y <= 0 || point.y > m_nHeaderHeight) return -1;
    int right = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        right += m_columns[i].width;
        // The right edge belongs to the column: with widths 50 and 80, x = 50 is column 0 and x =
        // 51 is column 1.
        if (right >= point.x) return static_cast<int>(i);
    }
    // A point right of the last column counts as that column. With no columns this yields -1, the
    // same as a miss.
    return static_cast<int>(m_columns.size()) - 1;
}

CEvoListCtrl::CellRef CEvoListCtrl::HitTestCell(CPoint point) const {
    if (point.y < m_nHeaderHeight) return {};
    // Turns the client position into a position in the full list. With a header of 24, offset 30
    // and rows of 20, y = 40 becomes 46, which the loop below places in row 2 (41 to 60).
    const int content_y = point.y - m_nHeaderHeight + m_nScrollOffset;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (content_y > (row + 1) * m_nRowHeight) continue;
        int right = 0;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            right += m_columns[c].width;
            if (right >= point.x) return {static_cast<int>(c), row};
        }
        // Unlike in the header, space right of the last column is no cell.
        return {};
    }
    return {};
}

// While the mouse is captured, moves arrive from outside the window too, so a hover must also lie
// inside the parent's window rectangle. That rectangle is in screen coordinates, hence the
// conversion. A drop list, or a list without a parent, skips the test.
bool CEvoListCtrl::HoverTestPasses(CPoint point) const {
    HWND parent = ::GetParent(m_hWnd);
    if (!parent || m_bDropDown) return true;
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    RECT area;
    ::GetWindowRect(parent, &area);
    return ::PtInRect(&area, screen) != FALSE;
}

// ---------------------------------------------------------------- helpers

void CEvoListCtrl::ResetPartStates() { m_nThumbState = m_nUpState = m_nDownState = kPartNormal; }

void CEvoListCtrl::ReleaseOwnCapture() {
    // ReleaseCapture takes no window, so without this check it could end a capture held by another
    // window of the thread.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CEvoListCtrl::Notify(UINT message, int row) {
    HWND target = m_pNotifyTarget ? m_pNotifyTarget->m_hWnd : ::GetParent(m_hWnd);
    // SendMessageW returns after the receiver has handled the message, so the list may have
    // changed by the time this call comes back.
    if (target) ::SendMessageW(target, message, static_cast<WPARAM>(GetDlgCtrlID()), row);
}

namespace {

void TakeCapture(HWND hwnd) {
    if (::GetCapture() != hwnd) ::SetCapture(hwnd);
}

}  // namespace

// ---------------------------------------------------------------- mouse

void CEvoListCtrl::OnLButtonDown(UINT, CPoint point) {
    if (!IsWindowEnabled()) {
        Default();
        return;
    }
    SetFocus();
    // A press on the header ends here whether or not it toggles anything, so it can't start a drag
    // or press a cell.
    if (m_nHeaderHeight > 0 && m_rcHeader.PtInRect(point)) {
        const int column = HitTestHeaderColumn(point);
        if (column >= 0) {
            Column& c = m_columns[static_cast<size_t>(column)];
            if (c.type == kRadio || c.type == kCheckBox) {
                c.headerCheck = c.headerCheck ? 0 : 1;
                SetColumnCheck(column, c.headerCheck);
                Invalidate(FALSE);
            }
        }
        return;
    }
    if (BarShown()) {
        // The thumb lies within the track, so it has to be tested first, or grabbing it would page
        // the list.
        if (m_rcThumb.PtInRect(point)) {
            m_bThumbDragging = TRUE;
            m_nDragAnchor = point.y;
            m_nThumbState = kPartPressed;
            Invalidate(FALSE);
            return;
        }
        if (m_rcTrack.PtInRect(point)) {
            CRect client;
            GetClientRect(&client);
            // A page is the full client height, header included.
            ScrollListBy(point.y < m_rcThumb.top ? -client.Height() : client.Height());
            return;
        }
        if (m_rcUp.PtInRect(point)) {
            // Nothing scrolls on the press itself. The first step comes from the timer, or from
            // OnLButtonUp if the button is released over the arrow sooner.
            m_bUpPressed = TRUE;
            m_nUpState = kPartPressed;
            Invalidate(FALSE);
            SetTimer(kUpTimer, kArrowRepeat);
            return;
        }
        if (m_rcDown.PtInRect(point)) {
            m_bDownPressed = TRUE;
            m_nDownState = kPartPressed;
            Invalidate(FALSE);
            SetTimer(kDownTimer, kArrowRepeat);
            return;
        }
    }
    if (m_bDragToScroll) {
        m_bDragActive = TRUE;
        m_nLastDragY = point.y;
        // OnLButtonUp compares against this offset to tell a click from a drag.
        m_nOffsetAtPress = m_nScrollOffset;
    }
    const CellRef cell = HitTestCell(point);
    if (cell != m_pressed) {
        m_pressed = cell;
        Invalidate(FALSE);
    }
    if (cell.Valid()) TakeCapture(m_hWnd);
}

void CEvoListCtrl::OnMouseMove(UINT, CPoint point) {
    if (!IsWindowEnabled()) {
        Default();
        return;
    }
    if (m_bThumbDragging) {
        TakeCapture(m_hWnd);
        int dy = point.y - m_nDragAnchor;
        if (m_rcThumb.top + dy < m_rcTrack.top) dy = m_rcTrack.top - m_rcThumb.top;
        if (m_rcThumb.bottom + dy > m_rcTrack.bottom) dy = m_rcTrack.bottom - m_rcThumb.bottom;
        m_rcThumb.OffsetRect(0, dy);
        // The anchor advances by the distance the thumb really moved. With the track top at 20,
        // thumb top at 25 and anchor at 30, a pointer at 10 asks for -20 but gets -5, and the
        // anchor becomes 25. The thumb then stays put until the pointer comes back past 25.
        m_nDragAnchor += dy;
        // Here the offset follows the thumb, the reverse of ScrollListBy.
        m_nScrollOffset =
            std::clamp(ScrollOffsetFor(m_rcThumb.top - m_rcTrack.top), 0, std::max(m_nMaxScrollOffset, 0));
        Invalidate(FALSE);
        return;
    }
    if (m_bUpPressed || m_bDownPressed) {
        TakeCapture(m_hWnd);
        return;
    }
    if (m_bDragActive) {
        TakeCapture(m_hWnd);
        // The content follows the pointer: moving up from 100 to 90 scrolls forward by 10.
        ScrollListBy(m_nLastDragY - point.y);
        m_nLastDragY = point.y;
        return;
    }
    if (ItemArea().PtInRect(point) && HoverTestPasses(point)) {
        // Capture is taken for a mere hover so that the move leaving the list still arrives here,
        // where the last branch clears the hover and releases the capture.
        TakeCapture(m_hWnd);
        const CellRef cell = HitTestCell(point);
        ResetPartStates();
        // Staying in the same cell must not restart the tip delay or hide a tip already showing.
        if (cell == m_hover) return;
        m_hover = cell;
        KillTimer(kTipTimer);
        ShowCellTip(false);
        if (cell.Valid()) SetTimer(kTipTimer, kTipDelay);
    } else if (BarShown() && m_rcThumb.PtInRect(point)) {
        TakeCapture(m_hWnd);
        m_nThumbState = kPartHover;
        m_nUpState = m_nDownState = kPartNormal;
    } else if (BarShown() && m_rcUp.PtInRect(point)) {
        TakeCapture(m_hWnd);
        m_nUpState = kPartHover;
    } else if (BarShown() && m_rcDown.PtInRect(point)) {
        TakeCapture(m_hWnd);
        m_nDownState = kPartHover;
    } else {
        ResetPartStates();
        ReleaseOwnCapture();
        ShowCellTip(false);
        m_pressed = m_hover = CellRef{};
    }
    Invalidate(FALSE);
}

void CEvoListCtrl::OnLButtonUp(UINT, CPoint point) {
    if (!IsWindowEnabled()) {
        Default();
        return;
    }
    if (m_bUpPressed && m_rcUp.PtInRect(point)) ScrollListBy(-m_nRowHeight);
    if (m_bDownPressed && m_rcDown.PtInRect(point)) ScrollListBy(m_nRowHeight);
    m_bThumbDragging = m_bUpPressed = m_bDownPressed = FALSE;
    ResetPartStates();
    m_nDragAnchor = 0;
    ReleaseOwnCapture();

    const CellRef under = HitTestCell(point);
    // Copied because m_pressed is cleared before the click is reported.
    const CellRef pressed = m_pressed;
    // The check box toggles when press and release hit the same cell, while the click below needs
    // just the same row. The toggle comes first, so the owner is told after the new state is set.
    if (under.Valid() && under == pressed && m_columns[static_cast<size_t>(under.column)].type == kCheckBox) {
        Cell& cell = m_items[static_cast<size_t>(under.row)]->cells[static_cast<size_t>(under.column)];
        cell.check = cell.check ? 0 : 1;
    }
    m_pressed = CellRef{};
    KillTimer(kUpTimer);
    KillTimer(kDownTimer);
    if (m_bDragToScroll) {
        m_bDragActive = FALSE;
        m_nLastDragY = -1;
    }
    Invalidate(FALSE);

    // Measures how far the list scrolled, not the pointer: dragging a list that can't scroll still
    // counts as a click.
    const bool still = !m_bDragToScroll || std::abs(m_nScrollOffset - m_nOffsetAtPress) < kClickSlack;
    if (pressed.Valid() && under.row == pressed.row && still)
        Notify(widgets::kListClicked, under.row);  // the owner may rebuild the list here
    else
        Default();
}

void CEvoListCtrl::OnLButtonDblClk(UINT, CPoint point) {
    Default();
    if (!IsWindowEnabled()) return;
    const CellRef cell = HitTestCell(point);
    if (cell.Valid()) Notify(widgets::kListDoubleClicked, cell.row);
}

BOOL CEvoListCtrl::OnMouseWheel(UINT, short delta, CPoint) {
    if (!IsWindowEnabled()) return static_cast<BOOL>(Default());
    // Just the sign of delta matters, so a turn of 240 scrolls as far as one of 120.
    ScrollListBy(delta < 0 ? kWheelStep : -kWheelStep);
    return TRUE;
}

void CEvoListCtrl::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTipTimer:
        // Windows timers repeat, so this one is stopped at its first tick to show the tip once.
        KillTimer(kTipTimer);
        if (!m_bDragActive) ShowCellTip(true);
        break;
    case kUpTimer:
        // The flag decides, not the pointer position: scrolling goes on while the button is held,
        // even off the arrow.
        if (m_bUpPressed)
            ScrollListBy(-m_nRowHeight);
        else
            KillTimer(kUpTimer);
        break;
    case kDownTimer:
        if (m_bDownPressed)
            ScrollListBy(m_nRowHeight);
        else
            KillTimer(kDownTimer);
        break;
    default:
        Default();
        break;
    }
}

void CEvoListCtrl::OnKillFocus(CWnd*) {
    Default();
    ReleaseOwnCapture();
    m_bThumbDragging = m_bUpPressed = m_bDownPressed = FALSE;
    m_nDragAnchor = 0;
    ResetPartStates();
    // With no pressed cell, a button release after the focus is lost isn't reported as a click.
    m_pressed = CellRef{};
    KillTimer(kTipTimer);
    KillTimer(kUpTimer);
    KillTimer(kDownTimer);
}

void CEvoListCtrl::OnEnable(BOOL) {
    Default();
    Invalidate(FALSE);
}

// ---------------------------------------------------------------- tooltip

void CEvoListCtrl::ShowCellTip(bool show) {
    if (!m_toolTip.m_hWnd) return;
    if (!show) {
        m_toolTip.ShowWindow(SW_HIDE);
        return;
    }
    const Cell cell = GetItem(m_hover.column, m_hover.row);
    if (cell.tip != 1 || cell.text.empty()) return;

    Gdiplus::RectF measured;
    {
        // The block ends the Graphics before the DC it draws on, and both before the tip window is
        // moved.
        ovel::WindowDc dc(m_hWnd);
        if (!dc) return;
        Gdiplus::Graphics g(dc.get());
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        Gdiplus::Font font = ovelui::PixelFont(m_strFontName.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                               m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetTrimming(Gdiplus::StringTrimmingNone);
        g.MeasureString(ovelui::DrawnText(cell.text.c_str(), static_cast<INT>(cell.text.size())).c_str(), -1, &font,
                        Gdiplus::RectF(0, 0, 1000.0f, 600.0f), &format, &measured);
    }
    int left = 0;
    for (int c = 0; c < m_hover.column; ++c) left += m_columns[static_cast<size_t>(c)].width;
    const int width = m_columns[static_cast<size_t>(m_hover.column)].width;
    // Reverses HitTestCell: with a header of 24, rows of 20 and offset 30, row 3 starts at 24 + 60
    // - 30 = 54.
    const int top = m_nHeaderHeight + m_hover.row * m_nRowHeight - m_nScrollOffset;
    CRect box(left, top, left + width, top + m_nRowHeight);
    ClientToScreen(&box);
    // Rounded up so that a width of 120.2 gets 121 pixels and the last glyph isn't cut.
    const int text_width = static_cast<int>(std::ceil(measured.Width));
    // A text that fits its column needs no tip.
    if (box.IsRectEmpty() || width >= text_width) return;
    box.right = box.left + text_width;
    box.top += 1;
    box.bottom -= 1;
    m_toolTip.m_strText = cell.text;
    m_toolTip.MoveWindow(&box);
    if (m_bDropDown) {
        // A drop list closes when it loses the focus: its tip must not take it.
        m_toolTip.ShowWindow(SW_SHOWNA);
        return;
    }
    m_toolTip.ShowWindow(SW_SHOW);
    m_toolTip.SetForegroundWindow();
}
