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
