#pragma once

#include <windows.h>

#include <string>

// The system's own description of a Win32 error code, without its trailing line break.
std::wstring SystemErrorText(DWORD code);
