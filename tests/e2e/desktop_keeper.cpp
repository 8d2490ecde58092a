// Keeps Wine's virtual desktop open for the whole test run: Wine closes it when its last program ends,
// and a new desktop window does not always get the X keyboard focus back. Shows nothing.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A top-level window, never shown, joins the process to the desktop.
    CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
