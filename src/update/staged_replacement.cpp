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
#include "update/held_folder.h"
#include "update/messages.h"
#include "update/side_files.h"
#include "update/update_content.h"

namespace {

// The test seams of the runs of each thread: none but a test's.
const ReplacementSeams kNoSeams;
thread_local const ReplacementSeams* testSeams = &kNoSeams;

struct Replacement {
    SideFiles names;
    UpdateContent content;  // its reader let go once the staged copy is written
    // Held with delete access from its creation until the run ends: nobody who does not share deletion can open
    // it, so the run can always rename it back.
    UniqueFile staged;
    // The installed file, held likewise from before the first installed file changes; after the replacement, the
    // old content under the backup name.
    UniqueFile installed;
    bool linked = false;      // the backup is a second name of the installed file
    bool movedAside = false;  // no hard link: the installed file itself was renamed to the backup name
    bool replaced = false;    // the staged file is the installed one
    // What this run made, and so may remove.
    bool stagedCreated = false;
    bool backupCreated = false;
    bool addedCreated = false;
};

[[noreturn]] void FailCopy(const Replacement& file, DWORD error) { throw FileFailure(file.names.name, error); }

// How much more of the last staged file is written before it is flushed again: a stretch the disk writes while
// the file still streams, so that the flush before the replacing finds little left.
constexpr uint64_t kFlushStep = 16 * 1024 * 1024;

// The staged files flushed on a thread of its own: each once it is whole, while the next file streams, and the
// last, which nothing follows, also as it grows, each time another kFlushStep bytes of it were written (earlier
// files get no such flushes: theirs would only add to the disk's work while it still writes the file before).
// Those flushes go through the writer's own handle: a second handle would need the staged file to share writing,
// and so with any program that may write in the folder. Windows runs one handle's requests one at a time, so
// there a flush holds up the writes that follow it; the file is no later on the disk for that. Every staged file
// is on the disk before anything is replaced, and any flush that fails ends the run naming its file.
class FlushBehind {
public:
    // The last staged file, as it is about to be written through staged.
    void Growing(const std::wstring& name, HANDLE staged) {
        growing_ = {name, staged};
        flushedFrom_ = 0;
    }

    // After each write of the last file, with its bytes written so far: starts a flush once another kFlushStep
    // were written since the last began, unless one is running; throws the EUpdateError of a flush that failed.
    void Wrote(uint64_t bytes) {
        if (!growing_.file || bytes - flushedFrom_ < kFlushStep || !flusher_.Idle()) return;
        flusher_.Wait();
        flushedFrom_ = bytes;
        Start(growing_.name, growing_.file);
    }

    // Starts the flush of the staged file just written whole, once the flush before it has ended; its caller
    // keeps it open until Finish. Throws the EUpdateError of the flush before, if it failed.
    void Flush(const std::wstring& name, HANDLE staged) {
        Finish();
        Start(name, staged);
    }

    // Waits for the flush running, if any; throws its EUpdateError if it failed.
    void Finish() {
        flusher_.Wait();
        growing_ = {};
    }

private:
    struct StagedFile {
        std::wstring name;
        HANDLE file = nullptr;
    };

    void Start(const std::wstring& name, HANDLE file) {
        flusher_.Run([name, file] {
            if (!FlushFileBuffers(file)) throw FileFailure(name, GetLastError());
        });
    }

    StagedFile growing_;  // the last file, flushed as it grows
    uint64_t flushedFrom_ = 0;
    WorkerThread flusher_;  // last: its job ends before the files close
};

// Writes all of bytes at the staged file's end. A drive may write less than it was given and say so (Wine does
// as its disk fills): it is given the rest, so that its own error, such as a full disk, is the one reported; one
// that writes nothing and calls it done has failed the file.
void WriteWhole(const Replacement& file, HANDLE staged, const char* bytes, DWORD size) {
    const ReplacementSeams& seams = TestSeams();
    while (size > 0) {
        DWORD written = 0;
        const DWORD asked = seams.writeAtMost ? std::min(size, seams.writeAtMost(size)) : size;
        if (!WriteFile(staged, bytes, asked, &written, nullptr)) FailCopy(file, GetLastError());
        if (written == 0) FailCopy(file, ERROR_WRITE_FAULT);
        bytes += written;
        size -= written;
    }
}

// Writes every file's content under its staging name in the folder, each as a file that did not exist before:
// content the program carries checked as it is read, which must be exactly what its table says.
class Staging {
public:
    Staging(const HeldFolder& folder, RunProgress& progress) : folder_(folder), progress_(progress) {}

    // Stages one file; last says that nothing follows it (its flushes then begin as it grows).
    void Stage(Replacement& file, bool last) {
        DWORD error = ERROR_SUCCESS;
        file.staged =
            folder_.Open(file.names.staged, GENERIC_WRITE | DELETE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, error);
        // As CreateFile says it of a name that is taken.
        if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
        if (error != ERROR_SUCCESS) FailCopy(file, error);
        file.stagedCreated = true;
        const HANDLE staged = file.staged.get();
        if (last) flushes_.Growing(file.names.name, staged);
        {
            ContentStream content(file.content, progress_.steps.stopSwitch, reader_, checker_);
            uint64_t size = 0;
            while (const Chunk* chunk = content.Next()) {
                WriteWhole(file, staged, chunk->bytes.get(), chunk->size);
                size += chunk->size;
                flushes_.Wrote(size);
                progress_.Add(chunk->size);
                ThrowIfStopped(progress_.steps);
            }
        }
        // A patch's base is replaced next: nothing of this run may hold it open.
        file.content.reader = nullptr;
        // Some drives and shares refuse times, and CopyFile does not fail a copy for that either.
        if (file.content.lastWrite) SetFileTime(staged, nullptr, nullptr, &*file.content.lastWrite);
        flushes_.Flush(file.names.name, staged);
    }

    // Waits until every staged file is on the disk; throws the EUpdateError of a flush that failed.
    void Finish() { flushes_.Finish(); }

private:
    const HeldFolder& folder_;
    RunProgress& progress_;
    WorkerThread reader_;
    WorkerThread checker_;
    FlushBehind flushes_;  // last: its flush ends first
};

// Holds the installed file, if there is one, with delete access and nothing else, before anything changes: a file
// in use fails the run while all is as it was, and from now on nobody who does not share deletion can open it.
void HoldInstalled(Replacement& file, const HeldFolder& folder) {
    const ReplacementSeams& seams = TestSeams();
    const DWORD error = RetryWhileBusy([&] {
        DWORD opened = ERROR_SUCCESS;
        file.installed =
            folder.Open(file.names.name, kMoveAccess, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, opened);
        if (IsBusy(opened) && seams.targetInUse) seams.targetInUse();
        return opened;
    });
    if (error == ERROR_FILE_NOT_FOUND) return;
    if (error != ERROR_SUCCESS) FailCopy(file, error);
    // Windows refuses to rename over a read-only file, but not every file system does: never force one.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.installed.get(), &info)) FailCopy(file, GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) FailCopy(file, ERROR_ACCESS_DENIED);
}

DWORD RenameHeld(const HeldFolder& folder, HANDLE file, const std::wstring& from, const std::wstring& to) {
    const ReplacementSeams& seams = TestSeams();
    if (seams.renameRefused && seams.renameRefused(from, to)) return ERROR_ACCESS_DENIED;
    return RetryWhileBusy([&] { return folder.Rename(file, to, true); });
}

// Keeps the installed file's content under the backup name without copying it: a second name for the same
// file, which the rename of the staged file over the target leaves holding the old content. Where the drive
// refuses the hard link, whatever its reason (FAT32 and exFAT, pooled drives, cloud placeholders), the
// installed file itself is renamed to the backup name; the target is then missing until the next rename, and
// a run stopped in between is undone by the next run's repair.
void KeepOldContent(Replacement& file, const HeldFolder& folder) {
    const ReplacementSeams& seams = TestSeams();
    const HANDLE installed = file.installed.get();
    if (!seams.hardLinksUnsupported) {
        const DWORD error = folder.Link(installed, file.names.backup);
        if (error == ERROR_SUCCESS) {
            file.linked = file.backupCreated = true;
            return;
        }
        if (IsBusy(error) || error == ERROR_ALREADY_EXISTS) FailCopy(file, error);
    }
    const DWORD error = RetryWhileBusy([&] { return folder.Rename(installed, file.names.backup, false); });
    if (error != ERROR_SUCCESS) FailCopy(file, error);
    file.movedAside = file.backupCreated = true;
}

// Marks a target that did not exist, so that a repair after an interruption knows to remove it.
void MarkAdded(Replacement& file, const HeldFolder& folder) {
    DWORD error = ERROR_SUCCESS;
    const UniqueFile mark =
        folder.Open(file.names.added, GENERIC_WRITE, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, error);
    if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
    if (error != ERROR_SUCCESS) FailCopy(file, error);
    file.addedCreated = true;
    if (!FlushFileBuffers(mark.get())) FailCopy(file, GetLastError());
}

// The old content, under the backup name: the installed file held, or, where it was let go for a rename, that
// name opened again (nothing where that fails: the undoing then cannot finish).
HANDLE OldContent(Replacement& file, const HeldFolder& folder) {
    if (!file.installed) {
        DWORD error = ERROR_SUCCESS;
        file.installed =
            folder.Open(file.names.backup, kMoveAccess, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, error);
    }
    return file.installed.get();
}

// Renames the staged file over the installed one. Where the old content has a second name, the installed file
// stays held through the rename where the system can (its POSIX rename); where that is refused, whatever the
// reason, it is let go for a plain rename, which no open handle may meet, and held again by its backup name; the
// plain rename's answer is the run's.
void PutInPlace(Replacement& file, const HeldFolder& folder) {
    const ReplacementSeams& seams = TestSeams();
    const HANDLE staged = file.staged.get();
    DWORD error = ERROR_SUCCESS;
    if (seams.renameRefused && seams.renameRefused(file.names.staged, file.names.name)) {
        error = ERROR_ACCESS_DENIED;
    } else if (file.linked) {
        error = folder.ReplaceOpen(staged, file.names.name);
        if (error != ERROR_SUCCESS) {
            file.installed = {};
            error = RetryWhileBusy([&] { return folder.Rename(staged, file.names.name, true); });
            OldContent(file, folder);
        }
    } else {
        error = RetryWhileBusy([&] { return folder.Rename(staged, file.names.name, true); });
    }
    if (error != ERROR_SUCCESS) FailCopy(file, error);
    file.replaced = true;
    file.stagedCreated = false;
}

void Commit(Replacement& file, const HeldFolder& folder) {
    if (file.installed) {
        KeepOldContent(file, folder);
    } else {
        MarkAdded(file, folder);
    }
    PutInPlace(file, folder);
}

// Gives one file what it held before the run: the new content back under the staged name, then the old content
// back under its own. Returns false when a rename is refused; the files then stay for the next run's repair.
bool PutBack(Replacement& file, const HeldFolder& folder) {
    const bool wasReplaced = file.replaced;
    if (wasReplaced) {
        if (RenameHeld(folder, file.staged.get(), file.names.name, file.names.staged) != ERROR_SUCCESS) return false;
        file.replaced = false;
        file.stagedCreated = true;
    }
    // A hard link not yet replaced over leaves the old content under its own name; an added file has none.
    const bool oldAside = file.movedAside || (file.linked && wasReplaced);
    if (!oldAside) return true;
    const HANDLE old = OldContent(file, folder);
    if (!old || RenameHeld(folder, old, file.names.backup, file.names.name) != ERROR_SUCCESS) return false;
    file.movedAside = file.backupCreated = false;
    return true;
}

// Removes the files this run made, however it ends; unless they are what a repair needs.
class OwnFiles {
public:
    OwnFiles(std::span<Replacement> files, const HeldFolder& folder) : files_(files), folder_(folder) {}
    OwnFiles(const OwnFiles&) = delete;
    OwnFiles& operator=(const OwnFiles&) = delete;
    ~OwnFiles() {
        if (keep_) return;
        for (Replacement& file : files_) {
            // Each by its name, once the run's own handles to it are let go: removed while another handle is open,
            // a name goes only when that one closes, and a drive may keep the file meanwhile under a name of its own
            // (FUSE's .fuse_hidden files), which a run stopped then would leave. The installed file's handle may no
            // longer stand for the backup's name either.
            file.installed = {};
            file.staged = {};
            if (file.backupCreated) Remove(file.names.backup);
            if (file.addedCreated) Remove(file.names.added);
            if (file.stagedCreated) Remove(file.names.staged);
        }
    }
    void KeepForRepair() { keep_ = true; }

private:
    void Remove(const std::wstring& name) const {
        DWORD error = ERROR_SUCCESS;
        const UniqueFile file = folder_.Open(name, kMoveAccess, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, error);
        if (file) DeleteOpenFile(file.get());
    }

    std::span<Replacement> files_;
    const HeldFolder& folder_;
    bool keep_ = false;
};

// The message of a failure the run could not undo: the update core's own, where it is one.
std::wstring MessageOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& known) {
        return known.Message();
    } catch (...) {
        return {};
    }
}

}  // namespace

const ReplacementSeams& TestSeams() { return *testSeams; }

SeamsForTest::SeamsForTest(const ReplacementSeams& seams) { testSeams = &seams; }

SeamsForTest::~SeamsForTest() { testSeams = &kNoSeams; }

void ReplaceAsOne(const UpdateSource& source, const HeldFolder& folder, const UpdateSteps& steps) {
    const ReplacementSeams& seams = TestSeams();
    RunProgress progress{steps};
    std::vector<Replacement> files;
    for (UpdateContent& content : ContentsToInstall(source, folder, progress)) {
        Replacement& file = files.emplace_back();
        file.names = SideFilesOf(content.name);
        file.content = std::move(content);
    }
    if (files.empty()) return;
    OwnFiles ownFiles(files, folder);

    {
        Staging staging(folder, progress);
        for (Replacement& file : files) staging.Stage(file, &file == &files.back());
        staging.Finish();
    }
    if (steps.stopSwitch && !steps.stopSwitch->BeginReplacing()) ThrowIfStopped(steps);
    for (Replacement& file : files) HoldInstalled(file, folder);
    size_t committed = 0;
    try {
        for (; committed < files.size(); ++committed) {
            if (committed > 0 && seams.betweenReplacements) seams.betweenReplacements();
            Commit(files[committed], folder);
        }
    } catch (...) {
        // However the commit ends early, every target gets its old content back before the run's own files go:
        // the one it was replacing, then those replaced before it.
        bool complete = committed == files.size() || PutBack(files[committed], folder);
        for (size_t i = committed; i-- > 0;) complete = PutBack(files[i], folder) && complete;
        if (complete) throw;
        ownFiles.KeepForRepair();
        throw RollbackIncomplete(MessageOf(std::current_exception()));
    }
    if (!steps.fileReplaced) return;
    for (const Replacement& file : files) steps.fileReplaced(file.names.name, file.content.size);
}
