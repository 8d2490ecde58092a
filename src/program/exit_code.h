#pragma once

#include <windows.h>

#include "common/app_error.h"

// The exit codes of an unattended update, as the installers that deployment tools run give them.
inline constexpr DWORD kExitInstalled = ERROR_SUCCESS;  // 0
inline constexpr DWORD kExitNotAsCarried = 1;  // /verify: the installed files are not those the program carries
inline constexpr DWORD kExitUpdateFileMissing = ERROR_FILE_NOT_FOUND;         // 2
inline constexpr DWORD kExitNotInstalled = ERROR_UNKNOWN_PRODUCT;             // 1605
inline constexpr DWORD kExitPathUnusable = ERROR_BAD_CONFIGURATION;           // 1610
inline constexpr DWORD kExitBusy = ERROR_INSTALL_ALREADY_RUNNING;             // 1618: tools retry later
inline constexpr DWORD kExitDamaged = ERROR_FILE_CORRUPT;                     // 1392: download the update again
inline constexpr DWORD kExitInvalidCommandLine = ERROR_INVALID_COMMAND_LINE;  // 1639
inline constexpr DWORD kExitFailed = ERROR_INSTALL_FAILURE;                   // 1603: a failure with no system code

// The exit code for an update that failed with error: a failed copy's own system code.
DWORD ExitCodeFor(const AppError& error);
