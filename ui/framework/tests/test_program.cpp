// A program on the layer: its command line picks how it ends.
#include <ovelmfc/ovelmfc.h>

namespace {

class TestProgram : public CWinApp {
public:
    BOOL InitInstance() override {
        CString args(m_lpCmdLine);
        if (args.Left(5) == L"exit:") {
            code_ = _wtoi(args.Mid(5));
            return FALSE;
        }
        if (args == L"fail") {
            code_ = 3;
            return FALSE;
        }
        main_.CreateEx(0, nullptr, L"TestProgramMain", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
        m_pMainWnd = &main_;
        main_.PostMessage(WM_CLOSE);
        return TRUE;
    }
    int ExitInstance() override { return code_ >= 0 ? code_ : CWinApp::ExitInstance() + 10; }

private:
    CWnd main_;
    int code_ = -1;
};

TestProgram theApp;

}  // namespace
