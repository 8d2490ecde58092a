#pragma once

#include <windows.h>

#include <exception>
#include <string>

// The exit codes of a run, as the installers that deployment tools run give them.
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

// An error the user reads, with the exit code a run ends with for it, given where it is made: one of the codes
// above for its kind, or the system's reason where a system call failed.
class AppError : public std::exception {
public:
    AppError(std::wstring message, DWORD exitCode) : message_(std::move(message)), exitCode_(exitCode) {}

    const std::wstring& Message() const { return message_; }
    DWORD ExitCode() const { return exitCode_; }
    const char* what() const noexcept override { return "AppError"; }

private:
    std::wstring message_;
    DWORD exitCode_;
};
