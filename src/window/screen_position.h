#pragma once

#include <windows.h>

// Where a window of size goes to be centred on area, in whole pixels and never above or left of it.
POINT CentredIn(const RECT& area, SIZE size);

// The rectangle of the primary screen, or of the monitor that holds window when that is another one.
RECT ScreenOf(HWND window);
