// The display message box: a borderless layered topmost 450 x 60 window in
// the middle of the screen that shows one notice picture, drawn at once,
// faded in or pulsing.
#pragma once

#include <ovel/unique_handle.h>
#include <ovelmfc/dialog.h>
#include <ovelmfc/gdiplus_headers.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace osdview {

// How the message box waits after a frame of this alpha: 20 ms unless
// replaced (tests record the frames instead of waiting). Called on the
// effect worker and, for the fade-out, on the window thread.
using MsgBoxPacing = void (*)(BYTE alpha);
void SetMsgBoxPacing(MsgBoxPacing pacing);

}  // namespace osdview

class CDisplayMsgBoxDlg : public CDialog {
public:
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 60;
    enum Effect { kNoEffect = 0, kFadeIn = 1, kPulse = 3 };

    CDisplayMsgBoxDlg();
    // Stops the effect and waits for its workers.
    ~CDisplayMsgBoxDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnShowWindow(BOOL show, UINT status);

    // The picture "images\KOR|ENG\btn\<name>" into the memory picture; 1,
    // or 0 when no picture object can be made.
    int LoadMsgImage();
    void StartEffect(int kind);
    // Ends the pulse after its current pass; does not wait.
    void StopEffect();
    // StopEffect, then waits until no worker touches the dialog.
    void StopEffectAndWait();

    void SetImageName(const std::wstring& name) { m_strImageName = name; }
    void ClearImageLoaded() { m_bImageLoaded = false; }
    bool ImageLoaded() const { return m_bImageLoaded; }
    int EffectKind() const { return m_nEffect; }
    // Releases the picture object (the owner's destructor).
    void ReleaseImage();

protected:
    DECLARE_MESSAGE_MAP()

private:
    static DWORD WINAPI ThreadFunc(LPVOID self);
    DWORD RunEffect(int kind);
    // Frames are drawn on the window thread only: the worker posts them.
    void PostFrame(BYTE alpha);
    void DrawFrame(BYTE alpha);
    void HideOffScreen();
    void WorkerLeft();

    std::wstring m_strImageName;
    std::atomic<bool> m_bEffectRunning{false};
    std::atomic<int> m_nEffect{kNoEffect};
    std::atomic<bool> m_bImageLoaded{false};
    // The alpha of the frame posted and not drawn yet; -1: none. A busy
    // window thread draws only the latest.
    std::atomic<int> m_nPendingAlpha{-1};
    ovel::UniqueModule m_user32;
    decltype(&::UpdateLayeredWindow) m_pUpdateLayeredWindow = nullptr;
    ovel::UniqueMemoryDc m_screenDc;  // CreateDC: DeleteDC releases it too
    ovel::UniqueMemoryDc m_memoryDc;
    ovel::UniqueBitmap m_memoryBitmap;
    HGDIOBJ m_hPreviousBitmap = nullptr;
    void* m_pMemoryBits = nullptr;
    std::unique_ptr<Gdiplus::Image> m_pImage;
    // Workers still running; m_workersDone is set while there are none.
    std::mutex m_WorkerLock;
    int m_nWorkers = 0;
    ovel::UniqueHandle m_workersDone;
};
