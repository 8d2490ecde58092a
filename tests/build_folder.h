#pragma once

#include <string>

// The folder update.exe and the test programs are built into: the running test program's own.
std::wstring BuildFolder();

// Where tests/drives.sh mounted a drive of this kind ("fat32", "slow", ...) for this test program.
std::wstring DriveFolder(const std::wstring& kind);
