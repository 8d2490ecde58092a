#pragma once

#include <windows.h>

#include <string>

#include "common/handles.h"

// A test's own program started, as CreateProcessW starts it.
struct StartedProcess {
    UniqueKernelHandle process;
    DWORD id = 0;
};

// Starts program (nullptr: the command line's first word) with commandLine in currentDirectory (nullptr: the
// test's own), as CreateProcessW does; empty handle and GetLastError's code when it cannot. Under load, Wine 8
// may end a new process in its own start-up, before any code of the program ran: CreateProcessW then fails
// with ERROR_INTERNAL_ERROR (its loader's child gone before the process was initialised), which says nothing of
// the program. That start is made again, a few times at most, and said on the test's output.
StartedProcess StartProcess(const wchar_t* program, std::wstring commandLine, const wchar_t* currentDirectory,
                            STARTUPINFOW startup);
