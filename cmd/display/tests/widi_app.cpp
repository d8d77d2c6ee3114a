// Stands for the wireless-display program: a process named "WiDiApp.exe"
// that waits until it is ended.
#include <windows.h>

int main() {
    ::Sleep(60000);
    return 0;
}
