#include "update/staged_replacement.h"

#include <windows.h>

#include <vector>

#include "common/app_error.h"
#include "common/handles.h"
#include "common/system_message.h"

namespace {

constexpr wchar_t kStagedSuffix[] = L".~new";
constexpr wchar_t kBackupSuffix[] = L".~old";
constexpr DWORD kCopyChunkBytes = 64 * 1024;
// A virus scanner may hold a freshly written file for a moment: about two seconds of retries in all.
constexpr int kBusyAttempts = 20;
constexpr DWORD kBusyRetryDelayMs = 100;

struct Replacement {
    std::wstring name;
    std::wstring source;
    std::wstring target;
    std::wstring staged;  // the new content, beside the target
    std::wstring backup;  // the old content, kept until every target is replaced
    bool targetExisted = false;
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

// Writes a whole copy of from at to and flushes it to disk, keeping the last-write time as CopyFile does.
void CopyWhole(const Replacement& file, const std::wstring& from, const std::wstring& to) {
    UniqueFile source;
    const bool opened = RetryWhileBusy([&] {
        source = UniqueFile(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return static_cast<bool>(source);
    });
    if (!opened) FailCopy(file, GetLastError());

    const UniqueFile copy(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy) FailCopy(file, GetLastError());

    std::vector<char> chunk(kCopyChunkBytes);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source.get(), chunk.data(), kCopyChunkBytes, &read, nullptr)) FailCopy(file, GetLastError());
        if (read == 0) break;
        DWORD written = 0;
        if (!WriteFile(copy.get(), chunk.data(), read, &written, nullptr)) FailCopy(file, GetLastError());
    }
    FILETIME lastWrite{};
    if (!GetFileTime(source.get(), nullptr, nullptr, &lastWrite) || !SetFileTime(copy.get(), nullptr, nullptr, &lastWrite) ||
        !FlushFileBuffers(copy.get())) {
        FailCopy(file, GetLastError());
    }
}

void Stage(Replacement& file) {
    CopyWhole(file, file.source, file.staged);
    file.targetExisted = GetFileAttributesW(file.target.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (file.targetExisted) CopyWhole(file, file.target, file.backup);
}

void Commit(const Replacement& file) {
    // Windows refuses to rename over a read-only file, but not every file system does: never force one.
    const DWORD attributes = GetFileAttributesW(file.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) FailCopy(file, ERROR_ACCESS_DENIED);

    const bool moved = RetryWhileBusy([&] {
        return MoveFileExW(file.staged.c_str(), file.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
    if (!moved) FailCopy(file, GetLastError());
}

// Puts back what the targets held before. Best effort: the failure that led here is what the user is told.
void RollBack(std::span<const Replacement> committed) {
    for (auto file = committed.rbegin(); file != committed.rend(); ++file) {
        if (file->targetExisted) {
            RetryWhileBusy([&] {
                return MoveFileExW(file->backup.c_str(), file->target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            });
        } else {
            RetryWhileBusy([&] { return DeleteFileW(file->target.c_str()) != 0; });
        }
    }
}

// Deletes our temporary files: on leaving, and on entering for those of a run that was killed.
class StagingCleanup {
public:
    explicit StagingCleanup(std::span<const Replacement> files) : files_(files) { RemoveAll(); }
    StagingCleanup(const StagingCleanup&) = delete;
    StagingCleanup& operator=(const StagingCleanup&) = delete;
    ~StagingCleanup() { RemoveAll(); }

private:
    void RemoveAll() const {
        for (const Replacement& file : files_) {
            DeleteFileW(file.staged.c_str());
            DeleteFileW(file.backup.c_str());
        }
    }

    std::span<const Replacement> files_;
};

}  // namespace

void ReplaceAsOne(const std::wstring& sourceFolder, const std::wstring& targetFolder,
                  std::span<const std::wstring_view> names) {
    std::vector<Replacement> files;
    for (const std::wstring_view name : names) {
        const std::wstring target = targetFolder + std::wstring(name);
        files.push_back({std::wstring(name), sourceFolder + std::wstring(name), target, target + kStagedSuffix,
                         target + kBackupSuffix});
    }
    const StagingCleanup cleanup(files);

    for (Replacement& file : files) Stage(file);
    for (size_t i = 0; i < files.size(); ++i) {
        try {
            Commit(files[i]);
        } catch (const EUpdateError&) {
            RollBack(std::span(files).first(i));
            throw;
        }
    }
}
