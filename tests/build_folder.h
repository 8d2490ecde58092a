#pragma once

#include <string>

// The folder update.exe and the test programs are built into: the running test program's own.
std::wstring BuildFolder();
