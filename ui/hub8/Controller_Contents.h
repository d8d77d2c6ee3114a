// Controllers that decide which categories and feature sub-pages exist: the
// frame's controller asks the engine's menu-existence commands and forwards
// change pulses from the window model to the category models; each category
// page's controller turns the answers into the keys its page reads.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>

#include <windows.h>

class CViewMain_BaseDlg;

class Controller_Main_BaseDlg : public Controller {
public:
    explicit Controller_Main_BaseDlg(CViewMain_BaseDlg* frame);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject* subject) override;

private:
    void QueryMenus();
    void ForwardChainA();
    void ForwardChainB();
    int Flag(const char* key) const;

    CViewMain_BaseDlg* m_pFrame;
};

// The page keys of one category, written on the page's key message.
class Controller_Contents_Base : public Controller {
public:
    Controller_Contents_Base(View* page, Model* windowModel, UINT keysMessage = WM_INITDIALOG);
    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void WritePageKeys() = 0;
    bool Privileged() const;
    bool MuiTest() const;
    int Sub(const char* key) const;
    void Set(const char* key, int value);

    Model* m_pWindowModel;
    UINT m_nKeysMessage;
};

class Controller_Contents_General : public Controller_Contents_Base {
public:
    Controller_Contents_General(View* page, Model* windowModel);

protected:
    void WritePageKeys() override;
};

class Controller_Contents_Boot : public Controller_Contents_Base {
public:
    using Controller_Contents_Base::Controller_Contents_Base;

protected:
    void WritePageKeys() override;
};

class Controller_Contents_Power : public Controller_Contents_Base {
public:
    Controller_Contents_Power(View* page, Model* windowModel);

protected:
    void WritePageKeys() override;
};

class Controller_Contents_Network : public Controller_Contents_Base {
public:
    Controller_Contents_Network(View* page, Model* windowModel);

protected:
    void WritePageKeys() override;
};

class Controller_Contents_Display : public Controller_Contents_Base {
public:
    using Controller_Contents_Base::Controller_Contents_Base;

protected:
    void WritePageKeys() override;
};

class Controller_Contents_Input : public Controller_Contents_Base {
public:
    using Controller_Contents_Base::Controller_Contents_Base;

protected:
    void WritePageKeys() override;
};
