#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// The last part of path: a file's own name.
std::wstring FileNameOf(const std::wstring& path);

// Reads up to size bytes of file at offset, whoever read it before; the count read, 0 at the file's end. Nothing
// when the read fails, GetLastError() then telling why.
std::optional<DWORD> ReadFileAt(HANDLE file, uint64_t offset, void* buffer, DWORD size);

// 0 when the file cannot be seen.
uint64_t FileSize(const std::wstring& path);
// The size of the open file named name; throws EUpdateError naming it, with the system's reason, when it cannot be
// had.
uint64_t OpenFileSize(HANDLE file, const std::wstring& name);

bool IsBusy(DWORD error);

// Runs attempt, which returns ERROR_SUCCESS or the system's reason, until it succeeds or fails for a reason
// other than a file being in use for a moment; returns its last answer.
template <typename Attempt>
DWORD RetryWhileBusy(Attempt attempt) {
    // A virus scanner may hold a freshly written file for a moment: about two seconds of retries in all.
    constexpr int kBusyAttempts = 20;
    constexpr DWORD kBusyRetryDelayMs = 100;
    for (int tries = 1;; ++tries) {
        const DWORD error = attempt();
        if (!IsBusy(error) || tries == kBusyAttempts) return error;
        Sleep(kBusyRetryDelayMs);
    }
}
