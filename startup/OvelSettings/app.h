// The main program's application object: start-up, message loop, end.
#pragma once

#include "api_functions.h"

#include <windows.h>

#include <string>

namespace ovelsettings {

class OvelSettings {
public:
    // False: the program ends (second instance, wrong switch, the public API
    // missing or lacking a function, second primary).
    bool InitInstance(HINSTANCE instance, const std::wstring& command_line);
    // Pumps every window of this thread until WM_QUIT; its wParam.
    int Run();
    // Runs after every start, also after a failed one.
    void ExitInstance();

    [[nodiscard]] bool IsPrimary() const { return primary_; }
    [[nodiscard]] int AdministratorFlag() const { return administrator_; }
    [[nodiscard]] HINSTANCE Instance() const { return instance_; }
    // The public API; empty until the primary start has loaded it.
    [[nodiscard]] const ApiFunctions& Api() const { return api_; }

private:
    HINSTANCE instance_ = nullptr;
    HWND main_window_ = nullptr;
    HANDLE client_mutex_ = nullptr;  // held until the process ends
    ApiFunctions api_;
    bool primary_ = false;
    int administrator_ = 0;
};

OvelSettings& TheApp();

// Waits until the launcher's command server is up: ServerStart is 1 and its
// window exists. No wait when the value cannot be read.
void WaitForCommandServer();

}  // namespace ovelsettings
