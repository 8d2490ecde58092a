#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "common/app_error.h"

// The exit codes of an unattended update, as the installers that deployment tools run give them.
inline constexpr DWORD kExitInstalled = ERROR_SUCCESS;  // 0
inline constexpr DWORD kExitNotAsCarried = 1;  // /verify: the installed files are not those the program carries
inline constexpr DWORD kExitUpdateFileMissing = ERROR_FILE_NOT_FOUND;     // 2
inline constexpr DWORD kExitNotInstalled = ERROR_UNKNOWN_PRODUCT;         // 1605
inline constexpr DWORD kExitPathUnusable = ERROR_BAD_CONFIGURATION;       // 1610
inline constexpr DWORD kExitBusy = ERROR_INSTALL_ALREADY_RUNNING;         // 1618: tools retry later
inline constexpr DWORD kExitDamaged = ERROR_FILE_CORRUPT;                 // 1392: download the update again
inline constexpr DWORD kExitOtherVersion = ERROR_PATCH_TARGET_NOT_FOUND;  // 1642: patches for another version
// 1604: an update that failed and could not be undone either; the next run undoes it
inline constexpr DWORD kExitNotUndone = ERROR_INSTALL_SUSPEND;
inline constexpr DWORD kExitInvalidCommandLine = ERROR_INVALID_COMMAND_LINE;  // 1639
inline constexpr DWORD kExitFailed = ERROR_INSTALL_FAILURE;                   // 1603: a failure with no system code
inline constexpr DWORD kExitOutOfMemory = ERROR_NOT_ENOUGH_MEMORY;            // 8

// How a run that failed ends: its exit code, and the message that the error box and the log show.
struct Failure {
    DWORD exitCode;
    std::wstring message;
};

// An update error keeps its message; its code is the installers' code for it, or a failed copy's own system code.
Failure FailureOf(const AppError& error);
// Whatever a run threw, as every way out of the program reports it: the program's own errors as above, running
// out of memory as 8, anything else as 1603 with the exception's own text.
Failure FailureOf(std::exception_ptr error);
