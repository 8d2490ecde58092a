#pragma once

#include <windows.h>

// The screen density a window is drawn at, and the system sizes that go with it. The per-window functions
// exist from Windows 10 version 1607; before it the program is aware of the system's density only, which
// these then answer with.

// The pixels per inch of the screen that window is on.
UINT DensityOf(HWND window);

// The outer size of a window of this style whose client area is client, at density.
SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT density);

// The fonts of captions and messages, at density.
NONCLIENTMETRICSW NonClientMetricsAt(UINT density);

// GetSystemMetrics at density.
int SystemMetricAt(int index, UINT density);

// Keeps Windows from rescaling the dialog's controls and fonts when its density changes: it lays itself out.
void LayOutDialogOurselves(HWND dialog);

// What a window that lays itself out does when the density of its screen changes: for WM_GETDPISCALEDSIZE,
// sizeAt(density) gives the outer size it will have, so that Windows suggests that size; for WM_DPICHANGED,
// layOut(density) makes its font and layout anew and it takes the place Windows suggests. False when message
// is neither.
template <typename SizeAt, typename LayOut>
bool FollowDensityChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam, SizeAt sizeAt, LayOut layOut) {
    if (message == WM_GETDPISCALEDSIZE) {
        *reinterpret_cast<SIZE*>(lParam) = sizeAt(static_cast<UINT>(wParam));
        return true;
    }
    if (message == WM_DPICHANGED) {
        layOut(static_cast<UINT>(HIWORD(wParam)));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    return false;
}
