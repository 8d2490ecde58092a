#pragma once

#include <windows.h>

#include <string>

// The boxes the system draws for the program.

// Shows message in the error box over owner, with the stop icon and one OK button.
void ShowErrorBox(HWND owner, const std::wstring& title, const std::wstring& message);

// The switches and exit codes, in a message box of the program's own, with nothing else on the screen.
void ShowHelpBox(const std::wstring& title);
