#include "window/help_box.h"

#include <windows.h>

#include "window/texts.h"

void ShowHelpBox(const std::wstring& title) {
    MessageBoxW(nullptr, kHelpText, title.c_str(), MB_OK | MB_ICONINFORMATION);
}
