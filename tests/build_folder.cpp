#include "build_folder.h"

#include <windows.h>

std::wstring BuildFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring program(path, length);
    return program.substr(0, program.find_last_of(L'\\'));
}

std::wstring DriveFolder(const std::wstring& kind) { return BuildFolder() + L"\\drives\\" + kind; }
