#include "update/staged_replacement.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "common/app_error.h"
#include "common/handles.h"
#include "common/system_message.h"
#include "update/installation_lock.h"

namespace {

constexpr wchar_t kStagedSuffix[] = L".~new";
constexpr wchar_t kBackupSuffix[] = L".~old";
// Large enough that the copy costs what the disk costs; small enough that memory stays flat.
constexpr DWORD kCopyChunkBytes = 1024 * 1024;
// A virus scanner may hold a freshly written file for a moment: about two seconds of retries in all.
constexpr int kBusyAttempts = 20;
constexpr DWORD kBusyRetryDelayMs = 100;
constexpr DWORD kLockWaitMs = 60 * 1000;

struct Replacement {
    std::wstring name;
    std::wstring source;
    std::wstring target;
    std::wstring staged;  // the new content, beside the target
    std::wstring backup;  // the old content, kept until every target is replaced
    bool targetExisted = false;
    bool movedAside = false;  // no hard link: the installed file itself was renamed to the backup name
    // What this run made, and so may remove.
    bool stagedCreated = false;
    bool backupCreated = false;
};

[[noreturn]] void FailCopy(const Replacement& file, DWORD error) {
    throw EUpdateError(L"'" + file.name + L"' のコピーに失敗しました\n" + SystemErrorText(error), error);
}

bool IsBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Runs attempt until it succeeds or fails for a reason other than a file being in use for a moment.
// On failure GetLastError() tells why.
template <typename Attempt>
bool RetryWhileBusy(Attempt attempt) {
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

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Rename(const std::wstring& from, const std::wstring& to, DWORD flags) {
    return RetryWhileBusy([&] { return MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0; });
}

// Writes the source's content under the staging name, as a file that did not exist before, and flushes it
// once; keeps the last-write time, as CopyFile does.
void Stage(Replacement& file) {
    UniqueFile source;
    const bool opened = RetryWhileBusy([&] {
        source = UniqueFile(CreateFileW(file.source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return static_cast<bool>(source);
    });
    if (!opened) FailCopy(file, GetLastError());

    const UniqueFile staged(
        CreateFileW(file.staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!staged) FailCopy(file, GetLastError());
    file.stagedCreated = true;

    const auto chunk = std::make_unique<char[]>(kCopyChunkBytes);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source.get(), chunk.get(), kCopyChunkBytes, &read, nullptr)) FailCopy(file, GetLastError());
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(staged.get(), chunk.get(), read, &written, nullptr)) FailCopy(file, GetLastError());
    }
    FILETIME lastWrite{};
    if (!GetFileTime(source.get(), nullptr, nullptr, &lastWrite) || !SetFileTime(staged.get(), nullptr, nullptr, &lastWrite) ||
        !FlushFileBuffers(staged.get())) {
        FailCopy(file, GetLastError());
    }
}

// FAT32 and exFAT answer ERROR_INVALID_FUNCTION, some network shares ERROR_NOT_SUPPORTED.
bool CannotLink(DWORD error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_TOO_MANY_LINKS;
}

// Whether the installed file is there and may be replaced now. The rename over it needs delete access, so ask
// for that first, and only that: a file in use then fails the run before a second name for it exists that
// could not be removed while the file stays in use.
bool TargetReplaceable(const Replacement& file) {
    UniqueFile target;
    const bool opened = RetryWhileBusy([&] {
        target = UniqueFile(CreateFileW(file.target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        return static_cast<bool>(target);
    });
    if (opened) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    FailCopy(file, error);
}

// Keeps the installed file's content under the backup name without copying it: a second name for the same
// file, which the rename of the staged file over the target leaves holding the old content. Where the file
// system has no hard links, the installed file itself is renamed to the backup name; the target is then
// missing until the next rename, and a run killed in between has it put back by the next run's clean-up.
void KeepOldContent(Replacement& file, const ReplacementSeams& seams) {
    if (!seams.hardLinksUnsupported) {
        if (CreateHardLinkW(file.backup.c_str(), file.target.c_str(), nullptr)) {
            file.targetExisted = file.backupCreated = true;
            return;
        }
        const DWORD error = GetLastError();
        if (!CannotLink(error)) FailCopy(file, error);
    }
    if (!Rename(file.target, file.backup, 0)) FailCopy(file, GetLastError());
    file.targetExisted = file.backupCreated = file.movedAside = true;
}

void Commit(Replacement& file, const ReplacementSeams& seams) {
    // Windows refuses to rename over a read-only file, but not every file system does: never force one.
    const DWORD attributes = GetFileAttributesW(file.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) FailCopy(file, ERROR_ACCESS_DENIED);

    if (TargetReplaceable(file)) KeepOldContent(file, seams);
    if (!Rename(file.staged, file.target, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        if (file.movedAside && Rename(file.backup, file.target, 0)) file.backupCreated = false;
        FailCopy(file, error);
    }
    file.stagedCreated = false;
}

// Puts back what the targets held before. Best effort: the failure that led here is what the user is told.
void RollBack(std::span<Replacement> committed) {
    for (auto file = committed.rbegin(); file != committed.rend(); ++file) {
        if (file->targetExisted) {
            if (Rename(file->backup, file->target, MOVEFILE_REPLACE_EXISTING)) file->backupCreated = false;
        } else {
            RetryWhileBusy([&] { return DeleteFileW(file->target.c_str()) != 0; });
        }
    }
}

// Undoes what a killed run left: an installed file moved aside is put back, the rest removed.
void RemoveLeftovers(std::span<const Replacement> files) {
    for (const Replacement& file : files) {
        if (!Exists(file.target) && Exists(file.backup)) Rename(file.backup, file.target, 0);
        DeleteFileW(file.staged.c_str());
        DeleteFileW(file.backup.c_str());
    }
}

// Removes the files this run made, however it ends.
class OwnFilesCleanup {
public:
    explicit OwnFilesCleanup(std::span<const Replacement> files) : files_(files) {}
    OwnFilesCleanup(const OwnFilesCleanup&) = delete;
    OwnFilesCleanup& operator=(const OwnFilesCleanup&) = delete;
    ~OwnFilesCleanup() {
        for (const Replacement& file : files_) {
            if (file.stagedCreated) DeleteFileW(file.staged.c_str());
            if (file.backupCreated) DeleteFileW(file.backup.c_str());
        }
    }

private:
    std::span<const Replacement> files_;
};

}  // namespace

void ReplaceAsOne(const std::wstring& sourceFolder, const std::wstring& targetFolder,
                  std::span<const std::wstring_view> names, const ReplacementSeams& seams) {
    std::vector<Replacement> files;
    for (const std::wstring_view name : names) {
        const std::wstring target = targetFolder + std::wstring(name);
        files.push_back({std::wstring(name), sourceFolder + std::wstring(name), target, target + kStagedSuffix,
                         target + kBackupSuffix});
    }
    const InstallationLock lock(targetFolder, kLockWaitMs);
    RemoveLeftovers(files);
    if (seams.afterCleanup) seams.afterCleanup();
    const OwnFilesCleanup cleanup(files);

    for (Replacement& file : files) Stage(file);
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            Commit(files[i], seams);
        } catch (const EUpdateError&) {
            RollBack(std::span(files).first(i));
            throw;
        }
    }
}
