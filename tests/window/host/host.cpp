// Host of a window module, as the main program hosts the suite's: loads the
// module named on the command line from its own folder, creates its window
// and pumps it; ends when the window is gone or its own window is closed.
// With "/api" after the name it first binds the public API (OVELAPI_Init
// with its window as owner), so that the module's pushes reach the command
// module of its folder, as in the main program. With "/nogdiplus" after
// those, the module's GDI+ start fails (testsupport::FailedGdiplusStart).
// Exit codes: 0 normal end, 3 module missing, 4 not a window module,
// 5 the module made no window, 6 no GDI+ start in the module to fail.
#include <simnb/state.h>

#include <ovel/module_path.h>
#include <ovel/unique_handle.h>
#include <ovelmfc/ovelmfc.h>
#include <testsupport/import_seam.h>
#include <testsupport/window_host.h>

#include <memory>

namespace {

using CreateWindowFn = int (*)(int);
using DestroyWindowFn = void (*)();
using GetWindowHandleFn = HWND (*)();
using ModuleTypeFn = int (*)();
using ApiInitFn = int (*)(HWND);
using ApiEndFn = void (*)();

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

class HostWnd : public CWnd {
public:
    GetWindowHandleFn window_handle = nullptr;

protected:
    afx_msg void OnTimer(UINT_PTR) {
        if (!window_handle()) DestroyWindow();  // the module's window closed itself
    }
    // A test's mark, posted after its messages to the module's windows on this
    // thread: handled in order, it tells the test they all have been.
    afx_msg LRESULT OnMark(WPARAM, LPARAM mark) {
        ::SetPropW(m_hWnd, testsupport::window_host::kMarkProperty, reinterpret_cast<HANDLE>(mark));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HostWnd, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(testsupport::window_host::kMarkMessage, &HostWnd::OnMark)
END_MESSAGE_MAP()

class CWindowHostApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CString name = CString(m_lpCmdLine).Trim();
        const bool noGdiplus = TakeOption(name, L" /nogdiplus");
        const bool api = TakeOption(name, L" /api");
        if (name.IsEmpty()) name = L"OvelTestWindow.dll";
        const std::wstring folder = ovel::ModuleFolderOf(reinterpret_cast<const void*>(&Export<ModuleTypeFn>));
        module_.reset(::LoadLibraryW((folder + name.GetString()).c_str()));
        if (!module_) return Fail(3);
        HMODULE m = module_.get();
        if (noGdiplus) {
            m_failedGdiplusStart = std::make_unique<testsupport::FailedGdiplusStart>(m);
            if (!m_failedGdiplusStart->Replaced()) return Fail(6);
        }
        auto type = Export<ModuleTypeFn>(m, "GetOvelSettingsModuleType");
        create_ = Export<CreateWindowFn>(m, "Ovel_CreateWindow");
        destroy_ = Export<DestroyWindowFn>(m, "Ovel_DestroyWindow");
        main_.window_handle = Export<GetWindowHandleFn>(m, "Ovel_GetWindowHandle");
        if (!type || type() != 2 || !create_ || !destroy_ || !main_.window_handle) return Fail(4);
        std::wstring title = testsupport::window_host::kTitlePrefix + simnb::Instance();
        main_.CreateEx(0, nullptr, title.c_str(), WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0);
        m_pMainWnd = &main_;
        if (api) {
            api_.reset(::LoadLibraryW((folder + L"OvelSettingsAPI.dll").c_str()));
            auto init = api_ ? Export<ApiInitFn>(api_.get(), "OVELAPI_Init") : nullptr;
            if (!init) return Fail(3);
            api_end_ = Export<ApiEndFn>(api_.get(), "OVELAPI_EndProcess");
            init(main_.m_hWnd);
        }
        if (!create_(1) || !main_.window_handle()) return Fail(5);
        main_.SetTimer(1, 200);
        return TRUE;
    }
    int ExitInstance() override {
        if (destroy_) destroy_();
        if (api_end_) api_end_();
        m_failedGdiplusStart.reset();  // its seam is in the module
        module_.reset();
        api_.reset();
        return code_;
    }

private:
    // Whether the command line ends in `option`, which is then cut off.
    static bool TakeOption(CString& line, const wchar_t* option) {
        const int length = static_cast<int>(wcslen(option));
        if (line.GetLength() <= length || line.Right(length) != option) return false;
        line = line.Left(line.GetLength() - length).Trim();
        return true;
    }
    BOOL Fail(int code) {
        code_ = code;
        return FALSE;
    }
    ovel::UniqueModule module_;
    std::unique_ptr<testsupport::FailedGdiplusStart> m_failedGdiplusStart;
    ovel::UniqueModule api_;
    ApiEndFn api_end_ = nullptr;
    CreateWindowFn create_ = nullptr;
    DestroyWindowFn destroy_ = nullptr;
    HostWnd main_;
    int code_ = 0;
};

CWindowHostApp theApp;

}  // namespace
