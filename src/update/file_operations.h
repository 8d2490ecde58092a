#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/handles.h"

// The last part of path: a file's own name.
std::wstring FileNameOf(const std::wstring& path);

// What a read gave: the count of bytes read, 0 at the file's end; or, where it failed, the system's reason.
struct FileRead {
    DWORD bytes = 0;
    DWORD error = ERROR_SUCCESS;
};

// Reads up to size bytes of file at offset, whoever read it before.
FileRead ReadFileAt(HANDLE file, uint64_t offset, void* buffer, DWORD size);

// The size of the open file named name; throws EUpdateError naming it, with the system's reason, when it cannot be
// had.
uint64_t OpenFileSize(HANDLE file, const std::wstring& name);

// The first size bytes of the open file named name, mapped for reading: the system reads them as they are used and
// keeps only what memory allows. Throws EUpdateError naming it, with the system's reason, when they cannot be.
UniqueFileView MapForReading(HANDLE file, uint64_t size, const std::wstring& name);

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
