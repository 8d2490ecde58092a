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

// Whether path is a file, not a folder (a folder of a side file's name is not the run's).
bool IsFile(const std::wstring& path);

// Renames from to to (flags of MoveFileEx, written through), retrying while a scanner holds a file for a moment.
// On failure GetLastError() tells why.
bool Rename(const std::wstring& from, const std::wstring& to, DWORD flags);

// Deletes path, retrying while it is in use for a moment; a file that is not there counts as deleted.
bool DeleteIfPresent(const std::wstring& path);

bool IsBusy(DWORD error);

// Runs attempt until it succeeds or fails for a reason other than a file being in use for a moment.
// On failure GetLastError() tells why.
template <typename Attempt>
bool RetryWhileBusy(Attempt attempt) {
    // A virus scanner may hold a freshly written file for a moment: about two seconds of retries in all.
    constexpr int kBusyAttempts = 20;
    constexpr DWORD kBusyRetryDelayMs = 100;
    for (int tries = 1;; ++tries) {
        if (attempt()) return true;
        const DWORD error = GetLastError();
        if (!IsBusy(error) || tries == kBusyAttempts) {
            SetLastError(error);
            return false;
        }
        Sleep(kBusyRetryDelayMs);
    }
}
