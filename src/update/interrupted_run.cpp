#include "update/interrupted_run.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "update/file_operations.h"
#include "update/messages.h"
#include "update/side_files.h"

namespace {

// A side file as the repair finds it: held when it is the run's, so that what is judged is what is renamed or
// removed.
struct Found {
    UniqueFile file;
    explicit operator bool() const { return static_cast<bool>(file); }
};

// The file called name in the folder, when it is a plain file of one name; a link or a file with another name
// has that name removed, and a folder is left, both counting as not there. Throws naming owner when the name
// cannot be looked at or removed.
Found FindOwn(const HeldFolder& folder, const std::wstring& owner, const std::wstring& name) {
    DWORD error = ERROR_SUCCESS;
    UniqueFile file;
    RetryWhileBusy([&] {
        file = folder.Open(name, kMoveAccess, kShareAll, FILE_OPEN, 0, error);
        return error;
    });
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    if (error != ERROR_SUCCESS) throw FileFailure(owner, error);
    if (IsPlainFile(file.get())) return {std::move(file)};
    if (IsFolder(file.get())) return {};
    if (const DWORD deleted = DeleteOpenFile(file.get()); deleted != ERROR_SUCCESS) throw FileFailure(owner, deleted);
    return {};
}

struct FoundFiles {
    SideFiles names;
    Found staged;
    Found backup;
    Found added;
};

// Removes a file found, at once: the name goes as the handle closes.
void Remove(const FoundFiles& file, Found& found) {
    if (!found) return;
    if (const DWORD error = DeleteOpenFile(found.file.get()); error != ERROR_SUCCESS)
        throw FileFailure(file.names.name, error);
    found = {};
}

// Gives an installed file its old content back: the backup renamed over it where the run kept one, else the file
// the run added taken away.
void PutBack(const HeldFolder& folder, FoundFiles& file) {
    if (file.backup) {
        const DWORD error =
            RetryWhileBusy([&] { return folder.Rename(file.backup.file.get(), file.names.name, true); });
        if (error != ERROR_SUCCESS) throw FileFailure(file.names.name, error);
        file.backup = {};  // it is the installed file again
    } else if (file.added) {
        Found installed = FindOwn(folder, file.names.name, file.names.name);
        Remove(file, installed);
    }
}

}  // namespace

Repair RepairInterruptedRun(const HeldFolder& folder, std::span<const std::wstring_view> names) {
    std::vector<FoundFiles> files;
    for (const std::wstring_view name : names) {
        FoundFiles file{SideFilesOf(name), {}, {}, {}};
        file.staged = FindOwn(folder, file.names.name, file.names.staged);
        file.backup = FindOwn(folder, file.names.name, file.names.backup);
        file.added = FindOwn(folder, file.names.name, file.names.added);
        files.push_back(std::move(file));
    }
    const bool anyStaged = std::ranges::any_of(files, [](const FoundFiles& file) { return bool(file.staged); });
    const bool anyKept = std::ranges::any_of(files, [](const FoundFiles& file) { return file.backup || file.added; });
    const bool anyLeft =
        std::ranges::any_of(files, [](const FoundFiles& file) { return file.staged || file.backup || file.added; });
    // Old content kept beside a staged file: the run had begun replacing and not finished.
    const bool undo = anyStaged && anyKept;
    // The staged files go last, so that a repair stopped part way is judged the same by the next one.
    for (FoundFiles& file : files) {
        if (undo) PutBack(folder, file);
        Remove(file, file.backup);
        Remove(file, file.added);
    }
    for (FoundFiles& file : files) Remove(file, file.staged);
    if (!anyLeft) return Repair::kNothingLeft;
    return undo ? Repair::kUndone : Repair::kLeftoversGone;
}
