// Names the fake command module and its tests share (see fakecmd.h).
#pragma once

namespace fakecmd {
inline constexpr wchar_t kComponent[] = L"FakeCmd";
inline constexpr wchar_t kPushes[] = L"Pushes";
inline constexpr wchar_t kObserverAttaches[] = L"ObserverAttaches";
inline constexpr wchar_t kWindowClass[] = L"OvelFakeCmd";
inline constexpr wchar_t kWindowTitlePrefix[] = L"OvelFakeCmd:";
inline constexpr unsigned long kCopyXmlEnter = 1;
inline constexpr unsigned long kCopyXmlExit = 2;
inline constexpr unsigned long kCopyEvent = 3;
inline constexpr unsigned long kCopyRestartServer = 4;
}  // namespace fakecmd
