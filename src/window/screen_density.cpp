#include "window/screen_density.h"

#include "common/handles.h"
#include "common/system_function.h"

namespace {

// Looked up, so that the program still starts on systems that lack them.
template <typename Function>
Function* User32Function(const char* name) {
    return SystemFunction<Function>(L"user32.dll", name);
}

UINT SystemDensity() { return static_cast<UINT>(GetDeviceCaps(WindowDC(nullptr).get(), LOGPIXELSY)); }

}  // namespace

UINT DensityOf(HWND window) {
    static const auto getDpiForWindow = User32Function<decltype(GetDpiForWindow)>("GetDpiForWindow");
    const UINT density = getDpiForWindow ? getDpiForWindow(window) : 0;
    return density ? density : SystemDensity();
}

SIZE FrameSize(SIZE client, DWORD style, DWORD exStyle, UINT density) {
    static const auto adjustForDpi = User32Function<decltype(AdjustWindowRectExForDpi)>("AdjustWindowRectExForDpi");
    RECT frame = {0, 0, client.cx, client.cy};
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, density))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

NONCLIENTMETRICSW NonClientMetricsAt(UINT density) {
    static const auto forDpi = User32Function<decltype(SystemParametersInfoForDpi)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, density)) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    }
    return metrics;
}

int SystemMetricAt(int index, UINT density) {
    static const auto forDpi = User32Function<decltype(GetSystemMetricsForDpi)>("GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, density) : GetSystemMetrics(index);
}

void LayOutDialogOurselves(HWND dialog) {
    static const auto setBehavior = User32Function<decltype(SetDialogDpiChangeBehavior)>("SetDialogDpiChangeBehavior");
    if (setBehavior) setBehavior(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}
