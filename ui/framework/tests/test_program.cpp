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
        if (args.Left(5) == L"post:") {
            // Forges hand-off messages from another process: a pointer-like
            // value, small numbers and all bits set.
            HWND target = reinterpret_cast<HWND>(static_cast<INT_PTR>(wcstoll(args.Mid(5), nullptr, 16)));
            const UINT handoff = ::RegisterWindowMessageW(L"OvelMfc.RunOnWindowThread");
            const LPARAM forged[] = {0x30E, 1, 2, 3, -1, static_cast<LPARAM>(0x00007FF612345678LL)};
            code_ = 0;
            for (LPARAM lp : forged)
                if (!::PostMessageW(target, handoff, 0, lp) || !::PostMessageW(target, handoff, lp, lp)) code_ = 4;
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
