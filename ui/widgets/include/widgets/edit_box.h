// The kit's number box: an edit between a skinned frame and an up and a
// down arrow button, with a caption. Owners may set m_nValue before
// creating it and enable it with EnableWindow. Each arrow click posts
// kButtonClicked (arrow id, new number) to the parent.
#pragma once

#include <widgets/buttons.h>
#include <widgets/kit.h>
#include <widgets/resources.h>

#include <ovelmfc/controls.h>
#include <ovelmfc/gdi.h>
#include <ovel/unique_handle.h>

#include <memory>

class CArBtnEditBox : public CWnd {
public:
    static constexpr UINT kEditId = 160014;
    static constexpr UINT kUpId = 160012;
    static constexpr UINT kDownId = 160013;
    static constexpr COLORREF kFill = 0xEEEEEE;
    static constexpr COLORREF kDisabledFill = 0xCECECE;
    static constexpr COLORREF kDisabledInk = 0xA8A8A8;

    CArBtnEditBox() = default;
    ~CArBtnEditBox() override;

    CEdit m_Edit;
    // Left cap, middle, right part; enabled and disabled.
    widgets::BitmapPtr m_pLeft, m_pMiddle, m_pRight, m_pLeftDisabled, m_pMiddleDisabled, m_pRightDisabled;
    std::unique_ptr<CEvoButton> m_pUpButton, m_pDownButton;
    CFont m_Font;
    int m_nValue = 1;
    int m_bDisabled = 0;

protected:
    // The edit's number, signed; a non-number reads as 0.
    int ReadNumber() const;
    void WriteNumber(int number);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* child, UINT kind);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnDestroy();
    LRESULT OnArrowClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The edit's backgrounds, made on first use.
    ovel::UniqueBrush m_FillBrush, m_DisabledBrush;
};
