#pragma once

#include <windows.h>

#include <string>

// Shows text in a modal message dialog over owner: no icon, one "OK" button that is both the default
// and the cancel button. Returns when the user dismisses it, by whatever means.
void ShowMessageDialog(HWND owner, const std::wstring& caption, const std::wstring& text);
