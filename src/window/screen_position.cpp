#include "window/screen_position.h"

#include <algorithm>

POINT CentredIn(const RECT& area, SIZE size) {
    const LONG left = area.left + std::max<LONG>(0, (area.right - area.left - size.cx) / 2);
    const LONG top = area.top + std::max<LONG>(0, (area.bottom - area.top - size.cy) / 2);
    return {left, top};
}

RECT ScreenOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (window && GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return monitor.rcMonitor;
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
