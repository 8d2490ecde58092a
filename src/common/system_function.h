#pragma once

#include <windows.h>

// What the program takes from system DLLs at run time: a DLL comes from the system folder only, never from beside
// the program, which users start from download folders as administrator, and stays loaded.

// A system DLL, loaded for what it brings (a window class, say); null when it cannot be.
inline HMODULE SystemLibrary(const wchar_t* dll) { return LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); }

// A function of a system DLL, looked up when it is first needed: one that older systems lack, or one of a DLL that
// only some runs need. Null when it is not there; GetLastError then says why.
template <typename Function>
Function* SystemFunction(const wchar_t* dll, const char* name) {
    const HMODULE module = SystemLibrary(dll);
    if (!module) return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
