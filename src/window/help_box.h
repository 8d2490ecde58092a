#pragma once

#include <string>

// The switches and exit codes, in a message box of the program's own, with nothing else on the screen.
void ShowHelpBox(const std::wstring& title);
