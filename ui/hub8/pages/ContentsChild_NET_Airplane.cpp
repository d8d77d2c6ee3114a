/*
 * Shows airplane mode on one switch and pushes the matching command when it is flipped. The
 * controller keeps the mode in the AirplaneMode key as 1 for on, 0 for off and 2 for unknown, and
 * the view sets its switch from that key. A showing reads the mode first and then refreshes the
 * switch, while input is followed by a notification that OnModelUpdate lets through only when
 * NET_AIRPLANE_UPDATE is not 0.
 */
#include "pages/ContentsChild_NET_Airplane.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelui/stretch.h>

const FeaturePageLook CViewContentsChild_NET_Airplane::kLook = {
    IDD_CHILD_NET_AIRPLANE, 18,    IDP_ICON_AIRPLANE, 22,  150, kSwitch, kHelp, kDefault, L"S_WIRELESS_AIRPLANE",
    L"S_WIRELESS_AIRPLANE_DESC", false, "AirplaneMode", "NET_AIRPLANE_UPDATE", nullptr, false};

CViewContentsChild_NET_Airplane::CViewContentsChild_NET_Airplane(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

Controller* CViewContentsChild_NET_Airplane::CreateController() {
    auto* controller = new Controller_ContentsChild_NET_Airplane(this);
    GetModel()->SetValue("NET_AIRPLANE_UPDATE", 0);
    // Starts as unknown rather than off, so an unread mode is not mistaken for a real one.
    GetModel()->SetValue("AirplaneMode", 2);
    return controller;
}

void CViewContentsChild_NET_Airplane::OnModelUpdate(Subject*) {
    if (Key("NET_AIRPLANE_UPDATE") != 0) ShowState();
}

void CViewContentsChild_NET_Airplane::OnActivate(bool shown) {
    // The mode has to be read before ShowState; otherwise the first showing would still find the
    // initial 2 and report an error.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (shown) ShowState();
}

void CViewContentsChild_NET_Airplane::ShowState() {
    const int mode = Key("AirplaneMode");
    // An unknown mode is reported and the switch keeps its last position, since neither on nor off
    // would be true.
    if (mode == 2) {
        ModalPopupScope::RunMessageBox(m_hWnd, L"wrong airplane mode status.", L"", MB_OK);
        return;
    }
    if (m_pSwitch && m_pSwitch->GetSafeHwnd()) m_pSwitch->SetCheck(mode == 1 ? 1 : 0);
}

void CViewContentsChild_NET_Airplane::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    // The frame's header, one pixel to the right, the labels at a fixed row.
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    // The separator is drawn inside this test too, so without the icon neither picture appears,
    // while the texts below are still drawn.
    if (m_pIcon.Found()) {
        Gdiplus::Graphics g(dc->GetSafeHdc());
        ovelui::DrawStretched(g, m_pIcon.get(), Gdiplus::Rect(feature_header::PlaceX(16, 38, w, rtl), y + 13, 38, 30));
        if (Gdiplus::Image* separator = m_pSeparator.get()) {
            const int sw = w - 37;
            // The source rectangle covers the whole picture, which is stretched to the section's
            // width and a height of 3 pixels.
            ovelui::DrawStretched(g, separator, Gdiplus::Rect(feature_header::PlaceX(21, sw, w, rtl), y + 49, sw, 3),
                                  Gdiplus::Rect(0, 0, static_cast<int>(separator->GetWidth()),
                                                static_cast<int>(separator->GetHeight())));
        }
    }
    const CString title = LoadLanguageString(m_look.titleKey);
    const Gdiplus::RectF titleBox = MeasureText(dc, title, 17.0f, false, 386, 140);
    DrawTextIn(dc, title, 17.0f, false, feature_header::kTitleColour, rtl ? w - (55 + titleBox.Width) : 55.0f,
               static_cast<float>(y + 13), titleBox);
    const CString description = LoadLanguageString(m_look.descriptionKey);
    // Measured against w - 105, so the description wraps again when the page width changes.
    const Gdiplus::RectF descriptionBox =
        MeasureText(dc, description, 12.0f, false, static_cast<float>(w - 105), static_cast<float>(height));
    DrawTextIn(dc, description, 12.0f, false, feature_header::kDescriptionColour,
               rtl ? w - (21 + descriptionBox.Width) : 21.0f, static_cast<float>(y + 58), descriptionBox);
    const Gdiplus::RectF offBox = MeasureText(dc, L"OFF", 12.0f, true);
    const Gdiplus::RectF onBox = MeasureText(dc, L"ON", 12.0f, true);
    // The labels stand on either side of the switch, which spans 77 to 129: OFF starts at 41 and
    // ON at 132. Right-to-left swaps the sides: with w = 600 and an OFF box 30 wide, OFF starts at
    // 438, and an ON box 25 wide starts at 534.
    DrawTextIn(dc, L"OFF", 12.0f, true, feature_header::kOffColour, rtl ? w - (132 + offBox.Width) : 41.0f,
               static_cast<float>(y + 99), offBox);
    DrawTextIn(dc, L"ON", 12.0f, true, feature_header::kOnColour, rtl ? w - (41 + onBox.Width) : 132.0f,
               static_cast<float>(y + 99), onBox);
}

void CViewContentsChild_NET_Airplane::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    m_pSwitch = std::make_unique<kit8::CEvoSlideButton>();
    m_pSwitch->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{77, y + 97, 129, y + 123}, this, kSwitch);
    CreateHeaderButtons(section);
    // CreateHeaderButtons is shared and may make a default button as well; it is hidden because
    // this page's controller has no action for it.
    if (m_pDefault && m_pDefault->GetSafeHwnd()) m_pDefault->ShowWindow(SW_HIDE);
}

void CViewContentsChild_NET_Airplane::LayoutSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    // The position repeats the one used in CreateSection, so both must be changed together.
    if (m_pSwitch && m_pSwitch->GetSafeHwnd())
        m_pSwitch->MoveWindow(77, section.y + 97, feature_header::kSwitchWidth, feature_header::kSwitchHeight, TRUE);
}

// ---------------------------------------------------------------- controller

LRESULT Controller_ContentsChild_NET_Airplane::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CViewContents_BaseDlg::kShown) {
        // The fallback 2 carries a failed read to ShowState, which reports it.
        if (wParam != 0) Set("AirplaneMode", ReadResult(L"CmdAirplane::GetStatus", 2));
    } else if (message == 1124) {
        if (wParam == CViewContentsChild_NET_Airplane::kSwitch) SetAirplaneMode(static_cast<int>(lParam));
        // Also sent when the push failed, while the key still holds the old mode.
        Notify();
    } else if (message == 1125) {
        if (wParam == CViewContentsChild_NET_Airplane::kHelp) ShowHelp(CViewContentsChild_NET_Airplane::kHelp);
        Notify();
    }
    return 0;
}

void Controller_ContentsChild_NET_Airplane::SetAirplaneMode(int state) {
    // Without the command nothing changed: the key keeps the stored state.
    if (Push(state == 1 ? L"CmdAirplane::OnEnable" : L"CmdAirplane::OnDisable")) Set("AirplaneMode", state == 1 ? 1 : 0);
}
