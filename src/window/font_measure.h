#pragma once

#include <windows.h>

#include "common/handles.h"

// What measure(dc) finds with font selected into window's device context (the screen's for a null window).
template <typename Measure>
auto MeasuredWith(HWND window, HGDIOBJ font, Measure measure) {
    const WindowDC dc(window);
    const SelectedObject selected(dc.get(), font);
    return measure(dc.get());
}
