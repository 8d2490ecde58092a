#include "window/error_box.h"

#include "common/closing_period.h"

void ShowErrorBox(HWND owner, const std::wstring& title, const std::wstring& message) {
    MessageBoxW(owner, WithClosingPeriod(message).c_str(), title.c_str(), MB_ICONERROR);
}
