// The ExpressCache page's controller: reads the cache state and sizes into
// the page model, switches the cache, and clears it behind the main
// dialog's wait popup, reading the sizes again a little later.
#pragma once

#include <ovelbase/Controller.h>

class View_ECDlg;

class Controller_ECDlg : public Controller {
public:
    explicit Controller_ECDlg(View_ECDlg* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    // The delayed refresh after a clear, on the window thread.
    void RefreshAfterClear();

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    void Read();
    void ReadSizes();
    void Clear();

    View_ECDlg* m_pPage;
};
