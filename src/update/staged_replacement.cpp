#include "update/staged_replacement.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "common/app_error.h"
#include "common/handles.h"
#include "update/content_stream.h"
#include "update/file_operations.h"
#include "update/mapped_file.h"
#include "update/messages.h"
#include "update/patch_base.h"
#include "update/side_files.h"

namespace {

// How far the copy of all the new files is.
struct CopyProgress {
    const UpdateSteps& steps;
    uint64_t copied = 0;
    uint64_t total = 0;

    void Add(DWORD bytes) {
        copied += bytes;
        if (steps.copying) steps.copying(copied, total);
    }
};

struct Replacement : SideFiles {
    UpdateFile source;
    UniqueFile base;  // the installed file a patch decodes against, open until its staged copy is written
    bool targetExisted = false;
    bool movedAside = false;  // no hard link: the installed file itself was renamed to the backup name
    // What this run made, and so may remove.
    bool stagedCreated = false;
    bool backupCreated = false;
    bool addedCreated = false;
};

[[noreturn]] void FailCopy(const Replacement& file, DWORD error) { throw FileFailure(file.name, error); }

uint64_t ContentSize(const UpdateFile& file) {
    return file.carried ? file.carried->installedSize : FileSize(file.path);
}

// A folder's update file, opened for the copy.
UniqueFile OpenOwnFile(const Replacement& file) {
    UniqueFile source;
    const bool opened = RetryWhileBusy([&] {
        source = UniqueFile(CreateFileW(file.source.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return static_cast<bool>(source);
    });
    if (!opened) FailCopy(file, GetLastError());
    return source;
}

// How much more of the last staged file is written before it is flushed again: a stretch the disk writes while
// the file still streams, so that the flush before the replacing finds little left.
constexpr uint64_t kFlushStep = 16 * 1024 * 1024;

// The staged files flushed on a thread of its own: each once it is whole, while the next file streams, and the
// last, which nothing follows, also as it grows, each time another kFlushStep bytes of it were written (earlier
// files get no such flushes: theirs would only add to the disk's work while it still writes the file before).
// The flushes as it grows go through a file object of their own, never the writer's handle: Windows runs one
// handle's requests one at a time, so a flush there would hold up the writes. Every staged file is on the disk
// before anything is replaced, and any flush that fails ends the run naming its file.
class FlushBehind {
public:
    // The last staged file, as it is about to be written through staged, which shares writing for this: its
    // flushes as it grows go through a handle of its own, reopened from staged without a name (where the system
    // gives none, the file is flushed once whole only).
    void Growing(const std::wstring& name, HANDLE staged) {
        growing_ = {name, UniqueFile(ReOpenFile(staged, GENERIC_WRITE, FILE_SHARE_WRITE, 0))};
        flushedFrom_ = 0;
    }

    // After each write of the last file, with its bytes written so far: starts a flush once another kFlushStep
    // were written since the last began, unless one is running; throws the EUpdateError of a flush that failed.
    void Wrote(uint64_t bytes) {
        if (!growing_.file || bytes - flushedFrom_ < kFlushStep || !flusher_.Idle()) return;
        flusher_.Wait();
        flushedFrom_ = bytes;
        Start(growing_.name, growing_.file.get());
    }

    // Starts the flush of the staged file just written whole, once the flush before it has ended, and keeps the
    // file open until its own ends; throws the EUpdateError of the flush before, if it failed.
    void Flush(const std::wstring& name, UniqueFile staged) {
        Finish();
        flushing_ = std::move(staged);
        Start(name, flushing_.get());
    }

    // Waits for the flush running, if any; throws its EUpdateError if it failed.
    void Finish() {
        flusher_.Wait();
        flushing_ = {};
        growing_ = {};
    }

private:
    struct StagedFile {
        std::wstring name;
        UniqueFile file;
    };

    void Start(const std::wstring& name, HANDLE file) {
        flusher_.Run([name, file] {
            if (!FlushFileBuffers(file)) throw FileFailure(name, GetLastError());
        });
    }

    UniqueFile flushing_;  // the whole file whose flush may still run
    StagedFile growing_;   // the last file's own handle for its flushes as it grows
    uint64_t flushedFrom_ = 0;
    WorkerThread flusher_;  // last: its job ends before the files close
};

// Writes all of bytes at the staged file's end. A drive may write less than it was given and say so (Wine does
// as its disk fills): it is given the rest, so that its own error, such as a full disk, is the one reported; one
// that writes nothing and calls it done has failed the file.
void WriteWhole(const Replacement& file, HANDLE staged, const char* bytes, DWORD size, const ReplacementSeams& seams) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD asked = seams.writeAtMost ? std::min(size, seams.writeAtMost(size)) : size;
        if (!WriteFile(staged, bytes, asked, &written, nullptr)) FailCopy(file, GetLastError());
        if (written == 0) FailCopy(file, ERROR_WRITE_FAULT);
        bytes += written;
        size -= written;
    }
}

// Writes the source's content under the staging name, as a file that did not exist before; keeps the
// last-write time of a file of its own where it can, as CopyFile does. Content the program carries is read
// through program, the program's own file, checked as it is read and must be exactly what its table says.
// flushes flushes the staged file (as it grows, when it is the last) and holds it until its last flush.
void Stage(Replacement& file, HANDLE program, CopyProgress& progress, WorkerThread& reader, WorkerThread& checker,
           FlushBehind& flushes, bool last, const ReplacementSeams& seams) {
    const UniqueFile ownFile = file.source.carried ? UniqueFile() : OpenOwnFile(file);
    const HANDLE source = file.source.carried ? program : ownFile.get();
    // The last file shares writing, with its own flushes only: anyone else who may open it for writing may write
    // the installed file it replaces as well.
    UniqueFile created(CreateFileW(file.staged.c_str(), GENERIC_WRITE, last ? FILE_SHARE_WRITE : 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created) FailCopy(file, GetLastError());
    file.stagedCreated = true;
    const HANDLE staged = created.get();
    if (last) flushes.Growing(file.name, staged);

    {
        std::optional<MappedFile> base;
        if (file.base) base.emplace(file.base.get(), file.source.carried->base.size, file.name);
        ContentStream content(source, file.source, base ? base->Bytes() : std::span<const char>(),
                              progress.steps.stopSwitch, reader, checker);
        uint64_t size = 0;
        while (const Chunk* chunk = content.Next()) {
            WriteWhole(file, staged, chunk->bytes.get(), chunk->size, seams);
            size += chunk->size;
            flushes.Wrote(size);
            progress.Add(chunk->size);
            ThrowIfStopped(progress.steps);
        }
    }
    file.base = {};  // the installed file is replaced next: nothing of this run may hold it open
    // The time is kept where the drive allows it; some drives and shares refuse times, and CopyFile does not
    // fail a copy for that either: the content is what matters.
    FILETIME lastWrite{};
    if (ownFile && GetFileTime(ownFile.get(), nullptr, nullptr, &lastWrite)) {
        SetFileTime(staged, nullptr, nullptr, &lastWrite);
    }
    flushes.Flush(file.name, std::move(created));
}

// Whether the installed file is there and may be replaced now. The rename over it needs delete access, so ask
// for that first, and only that: a file in use then fails the run before a second name for it exists that
// could not be removed while the file stays in use.
bool TargetReplaceable(const Replacement& file, const ReplacementSeams& seams) {
    UniqueFile target;
    const bool opened = RetryWhileBusy([&] {
        target =
            UniqueFile(CreateFileW(file.target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!target && IsBusy(GetLastError()) && seams.targetInUse) {
            const DWORD error = GetLastError();
            seams.targetInUse();
            SetLastError(error);
        }
        return static_cast<bool>(target);
    });
    if (opened) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    FailCopy(file, error);
}

// Keeps the installed file's content under the backup name without copying it: a second name for the same
// file, which the rename of the staged file over the target leaves holding the old content. Where the drive
// refuses the hard link, whatever its reason (FAT32 and exFAT, pooled drives, cloud placeholders), the
// installed file itself is renamed to the backup name; the target is then missing until the next rename, and
// a run stopped in between is undone by the next run's repair.
void KeepOldContent(Replacement& file, const ReplacementSeams& seams) {
    if (!seams.hardLinksUnsupported) {
        if (CreateHardLinkW(file.backup.c_str(), file.target.c_str(), nullptr)) {
            file.targetExisted = file.backupCreated = true;
            return;
        }
        const DWORD error = GetLastError();
        if (IsBusy(error)) FailCopy(file, error);
    }
    if (!Rename(file.target, file.backup, 0)) FailCopy(file, GetLastError());
    file.targetExisted = file.backupCreated = file.movedAside = true;
}

// Marks a target that did not exist, so that a repair after an interruption knows to remove it.
void MarkAdded(Replacement& file) {
    const UniqueFile mark(
        CreateFileW(file.added.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!mark) FailCopy(file, GetLastError());
    file.addedCreated = true;
    if (!FlushFileBuffers(mark.get())) FailCopy(file, GetLastError());
}

bool RenameOver(const std::wstring& from, const std::wstring& to, DWORD flags, const ReplacementSeams& seams) {
    if (seams.renameRefused && seams.renameRefused(from, to)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return Rename(from, to, flags);
}

void Commit(Replacement& file, const ReplacementSeams& seams) {
    // Windows refuses to rename over a read-only file, but not every file system does: never force one.
    const DWORD attributes = GetFileAttributesW(file.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        FailCopy(file, ERROR_ACCESS_DENIED);

    if (TargetReplaceable(file, seams)) {
        KeepOldContent(file, seams);
    } else {
        MarkAdded(file);
    }
    if (!RenameOver(file.staged, file.target, MOVEFILE_REPLACE_EXISTING, seams)) FailCopy(file, GetLastError());
    file.stagedCreated = false;
}

// Puts back the installed file of a commit that ended early after moving it aside; false when it stays aside,
// the backup then holding the only copy of its old content.
bool PutBackMovedAside(Replacement& file, const ReplacementSeams& seams) {
    if (!file.movedAside || !file.backupCreated) return true;
    if (!RenameOver(file.backup, file.target, 0, seams)) return false;
    file.backupCreated = false;
    return true;
}

// Puts back what the targets held before. Returns false when a target could not be put back: the failure that
// led here is what the user is told, and the next run's repair finishes the job.
bool RollBack(std::span<Replacement> committed) {
    bool complete = true;
    for (auto file = committed.rbegin(); file != committed.rend(); ++file) {
        if (!PutBackOldContent(*file, file->targetExisted)) {
            complete = false;
        } else if (file->targetExisted) {
            file->backupCreated = false;
        }
    }
    return complete;
}

// Removes the files this run made, however it ends; unless they are what a repair needs.
class OwnFiles {
public:
    explicit OwnFiles(std::span<const Replacement> files) : files_(files) {}
    OwnFiles(const OwnFiles&) = delete;
    OwnFiles& operator=(const OwnFiles&) = delete;
    ~OwnFiles() {
        if (keep_) return;
        for (const Replacement& file : files_) {
            if (file.backupCreated) DeleteFileW(file.backup.c_str());
            if (file.addedCreated) DeleteFileW(file.added.c_str());
            if (file.stagedCreated) DeleteFileW(file.staged.c_str());
        }
    }
    void KeepForRepair() { keep_ = true; }

private:
    std::span<const Replacement> files_;
    bool keep_ = false;
};

}  // namespace

void ReplaceAsOne(const UpdateSource& source, const std::wstring& targetFolder, const UpdateSteps& steps,
                  const ReplacementSeams& seams) {
    std::vector<Replacement> files;
    std::vector<std::wstring> upToDate;
    for (const UpdateFile& file : source.files) {
        Replacement replacement{SideFilesOf(targetFolder, file.name), file, {}};
        if (!file.patches.empty()) {
            std::optional<ChosenPatch> chosen = ChoosePatch(file, replacement.target);
            if (!chosen) {
                upToDate.push_back(file.name);
                continue;
            }
            replacement.source.carried = chosen->patch;
            replacement.base = std::move(chosen->base);
        }
        files.push_back(std::move(replacement));
        ThrowIfStopped(steps);  // reading an installed file whole takes a while
    }
    if (steps.alreadyInstalled) {
        for (const std::wstring& name : upToDate) steps.alreadyInstalled(name);
    }
    if (files.empty()) return;
    OwnFiles ownFiles(files);

    CopyProgress progress{steps};
    for (const Replacement& file : files) progress.total += ContentSize(file.source);
    {
        WorkerThread reader;
        WorkerThread checker;
        FlushBehind flushes;
        for (Replacement& file : files)
            Stage(file, source.program.get(), progress, reader, checker, flushes, &file == &files.back(), seams);
        flushes.Finish();
    }
    if (steps.stopSwitch && !steps.stopSwitch->BeginReplacing()) ThrowIfStopped(steps);
    size_t committed = 0;
    try {
        for (; committed < files.size(); ++committed) {
            if (committed > 0 && seams.betweenReplacements) seams.betweenReplacements();
            Commit(files[committed], seams);
        }
    } catch (...) {
        // However the commit ends early, every target gets its old content back before the run's own files go:
        // the one it was replacing, where that was moved aside, then those replaced before it.
        bool complete = committed == files.size() || PutBackMovedAside(files[committed], seams);
        complete = RollBack(std::span(files).first(committed)) && complete;
        if (!complete) ownFiles.KeepForRepair();
        throw;
    }
    if (!steps.fileReplaced) return;
    for (const Replacement& file : files) steps.fileReplaced(file.name, ContentSize(file.source));
}
