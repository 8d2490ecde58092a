#pragma once

#include <windows.h>

#include <string>

#include "common/closing_period.h"

// Shows message in the error box over owner, with the stop icon and one OK button.
void ShowErrorBox(HWND owner, const std::wstring& title, const std::wstring& message);
