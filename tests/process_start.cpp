/*
 * Runs CreateProcessW in a bounded loop, closes the new thread's handle at once and hands the
 * process handle to the caller.
 */
#include "process_start.h"

#include <iostream>

namespace {

constexpr int kStarts = 3;

}  // namespace

StartedProcess StartProcess(const wchar_t* program, std::wstring commandLine, const wchar_t* currentDirectory,
                            STARTUPINFOW startup) {
    startup.cb = sizeof(startup);
    for (int start = 1;; ++start) {
        PROCESS_INFORMATION started{};
        // CreateProcessW may write into the command line, so it gets the buffer of this function's
        // own copy.
        if (CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, currentDirectory, &startup,
                           &started)) {
            const UniqueKernelHandle thread(started.hThread);
            return {UniqueKernelHandle(started.hProcess), started.dwProcessId};
        }
        const DWORD error = GetLastError();
        // Failures 1 and 2 with ERROR_INTERNAL_ERROR start again; the third, or another error,
        // goes back to the caller.
        if (error != ERROR_INTERNAL_ERROR || start == kStarts) {
            SetLastError(error);
            return {};
        }
        std::cout << "Wine ended the new process in its start-up (CreateProcessW: ERROR_INTERNAL_ERROR), start "
                  << start << " of " << kStarts << "; starting it again" << std::endl;
    }
}
