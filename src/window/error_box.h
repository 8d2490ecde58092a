#pragma once

#include <windows.h>

#include <string>

// Shows message in the error box over owner, with the stop icon and one OK button.
void ShowErrorBox(HWND owner, const std::wstring& title, const std::wstring& message);
