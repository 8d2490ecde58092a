#pragma once

#include <windows.h>

// A function of a system DLL, looked up when it is first needed: one that older systems lack, or one of a DLL
// that only some runs need. The DLL comes from the system folder only, never from beside the program, which users
// start from download folders as administrator. Null when it is not there; GetLastError then says why.
template <typename Function>
Function* SystemFunction(const wchar_t* dll, const char* name) {
    const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);  // stays loaded
    if (!module) return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
