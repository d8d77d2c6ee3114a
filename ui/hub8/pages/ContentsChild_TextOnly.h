// Placeholder sub-pages of one fixed line of text and no control: the
// hibernation partition and fast boot pages (Boot), the launcher (General)
// and the pen (Input). No category offers them; each is made only when its
// category is asked for its page key.
#pragma once

#include "ViewContentsBaseDlg.h"

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>

class CViewContentsChild_TextOnlyDlg : public CViewContentsChild_BaseDlg, public View {
public:
    CViewContentsChild_TextOnlyDlg(UINT templateId, int pageKey, const wchar_t* text, CWnd* parent,
                                   Model* categoryModel);
    Controller* CreateController() override;
    void OnModelUpdate(Subject*) override {}
    // Grey all over, the line at (20, 20) in the context's default font and
    // colours, never mirrored.
    void DrawBackground(CDC* dc, int width, int height) override;
    const wchar_t* Text() const noexcept { return m_text; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    const wchar_t* m_text;
};

// Does nothing with any message.
class Controller_ContentsChild_TextOnly : public Controller {
public:
    using Controller::Controller;
    LRESULT OnMsg(HWND, UINT, WPARAM, LPARAM) override { return 0; }
};

class CViewContentsChild_BOOT_HBP : public CViewContentsChild_TextOnlyDlg {
public:
    CViewContentsChild_BOOT_HBP(CWnd* parent, Model* categoryModel);
};
class CViewContentsChild_BOOT_SFB : public CViewContentsChild_TextOnlyDlg {
public:
    CViewContentsChild_BOOT_SFB(CWnd* parent, Model* categoryModel);
};
class CViewContentsChild_GEN_kLauncher : public CViewContentsChild_TextOnlyDlg {
public:
    CViewContentsChild_GEN_kLauncher(CWnd* parent, Model* categoryModel);
};
class CViewContentsChild_IN_kPen : public CViewContentsChild_TextOnlyDlg {
public:
    CViewContentsChild_IN_kPen(CWnd* parent, Model* categoryModel);
};
