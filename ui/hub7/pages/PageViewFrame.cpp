#include "PageViewFrame.h"

#include "hub_utils.h"

#include <ovel/open_trace.h>
#include <ovelui/back_buffer.h>
#include <widgets/kit.h>
#include <widgets/scroll_bar.h>

#include <algorithm>
#include <cstdio>

BEGIN_MESSAGE_MAP(PageViewFrame, CViewContents_BaseDlg)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(widgets::kButtonClicked, &PageViewFrame::OnButtonClicked)
    ON_MESSAGE(widgets::kSlideSwitchChanged, &PageViewFrame::OnSwitchChanged)
    ON_MESSAGE(widgets::kComboSelectionChanged, &PageViewFrame::OnComboChanged)
END_MESSAGE_MAP()

PageViewFrame::PageViewFrame(Model* pageModel, const Layout& layout)
    : CViewContents_BaseDlg(layout.templateId),
      View(pageModel),
      m_Activation(layout.activation),
      m_TitleKey(layout.title ? layout.title : L""),
      m_InitialiseKey(std::string(layout.code) + "_INITIALIZE") {
    m_nPageId = layout.pageId;
    m_nVContentsSize = layout.contentHeight;
    m_nHContentsSize = layout.contentWidth;
}

PageViewFrame::~PageViewFrame() { DeletePageImage(); }

int PageViewFrame::Initialised() const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(m_InitialiseKey, value);
    return value;
}

BOOL PageViewFrame::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    if (m_nVContentsSize == 0 || m_nHContentsSize == 0) {
        AfxMessageBox(L"NULL == m_nVContentsSize or m_nHContentsSize");
        EndDialog(2);
    }
    return TRUE;
}

LRESULT PageViewFrame::SendToController(UINT code, WPARAM wParam, LPARAM lParam) {
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, code, wParam, lParam);
    return 0;
}

void PageViewFrame::OnActivate(bool shown) {
    if (!shown) {
        if (m_Activation.hideNotice == kAlwaysHideNotice ||
            (m_Activation.hideNotice == kInitialisedHideNotice && Initialised() == 1))
            SendToController(kShown, 0, 0);
        AfterHidden();
        return;
    }
    const bool wasStarted = Initialised() != 0;
    if (Initialised() != 1) {
        char what[40];
        if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "hub7: page %d reads", m_nPageId);
        ovel::OpenTraceScope traced(what);
        SendToController(WM_INITDIALOG, 0, 0);
        if (m_Activation.layoutAfterInitialise) UpdateLayout();
        if (m_Activation.noticeOnlyOnceInitialised && !wasStarted) return;
    }
    SendToController(kShown, 1, 0);
    if (m_Activation.renderOnShow) {
        RECT client = {};
        GetClientRect(&client);
        RenderBackground(client.right, client.bottom);
        InvalidateRect(nullptr, TRUE);
        UpdateWindow();
    }
    AfterShown();
}

void PageViewFrame::DeletePageImage() {
    if (m_pBackBuffer && m_pOldBitmap) m_pBackBuffer->SelectObject(m_pOldBitmap);
    m_pOldBitmap = nullptr;
    m_pBackBuffer.reset();
    m_PageBitmap.DeleteObject();
}

void PageViewFrame::RenderBackground(int cx, int cy) {
    DeletePageImage();
    if (Initialised() == 0 || !m_hWnd) return;
    if (m_waitingRender.Defer(m_hWnd)) return;
    char what[40];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "hub7: page %d drawn %dx%d", m_nPageId, cx, cy);
    ovel::OpenTraceScope traced(what);
    const int width = std::max(cx, m_nHContentsSize);
    const int height = std::max(cy, m_nVContentsSize);
    CClientDC window(this);
    auto image = std::make_unique<CDC>();
    if (!image->CreateCompatibleDC(&window)) return;
    if (!m_PageBitmap.Attach(ovelui::CreateOffscreenBitmap(window.m_hDC, width, height))) return;
    m_pOldBitmap = image->SelectObject(&m_PageBitmap);
    image->FillSolidRect(0, 0, width, height, kPageFill);
    m_pBackBuffer = std::move(image);
    DrawPageTitle(m_pBackBuffer.get(), LoadLanguageString(m_TitleKey), 0, 0, width, height);
    for (const SectionEntry& s : m_Sections) DrawSection(m_pBackBuffer.get(), s, width);
    DrawPageExtras(m_pBackBuffer.get(), cx, cy);
}

CDC* PageViewFrame::PageImage() {
    m_waitingRender.RenderNow();
    return m_pBackBuffer.get();
}

void PageViewFrame::RenderAtClientSize() {
    RECT client = {};
    GetClientRect(&client);
    RenderBackground(client.right, client.bottom);
}

void PageViewFrame::DrawSectionBackground(CDC* dc, int cx, int cy) {
    if (m_pBackBuffer) dc->BitBlt(0, 0, cx, cy, m_pBackBuffer.get(), 0, 0, SRCCOPY);
}

void PageViewFrame::OnPaint() {
    m_waitingRender.RenderNow();
    CPaintDC dc(this);
    CreateBackBuffer(&dc);
}

void PageViewFrame::OnSize(UINT type, int cx, int cy) {
    CViewContents_BaseDlg::OnSize(type, cx, cy);
    LayoutPageControls(cx, cy);
    for (const SectionEntry& s : m_Sections) LayoutSection(s);
    RenderBackground(cx, cy);
}

void PageViewFrame::UpdateLayout() {
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    OnSize(0, client.right, client.bottom);
}

LRESULT PageViewFrame::OnButtonClicked(WPARAM wParam, LPARAM lParam) {
    return SendToController(kButtonClick, wParam, lParam);
}

LRESULT PageViewFrame::OnSwitchChanged(WPARAM wParam, LPARAM lParam) {
    return SendToController(kSwitchChange, wParam, lParam);
}

LRESULT PageViewFrame::OnComboChanged(WPARAM wParam, LPARAM lParam) {
    return SendToController(kComboChange, wParam, lParam);
}
