#include "update/interrupted_run.h"

#include <windows.h>

#include <vector>

#include "update/file_operations.h"
#include "update/messages.h"
#include "update/side_files.h"

namespace {

void Remove(const SideFiles& file, const std::wstring& path) {
    if (IsFile(path) && !DeleteIfPresent(path)) throw FileFailure(file.name, GetLastError());
}

void PutBack(const SideFiles& file) {
    if (IsFile(file.backup)) {
        // Where the backup is a hard link of the target, the rename leaves both names; the backup goes next.
        if (!Rename(file.backup, file.target, MOVEFILE_REPLACE_EXISTING)) throw FileFailure(file.name, GetLastError());
    } else if (IsFile(file.added)) {
        Remove(file, file.target);
    }
}

}  // namespace

void RepairInterruptedRun(const std::wstring& targetFolder, std::span<const std::wstring_view> names) {
    std::vector<SideFiles> files;
    for (const std::wstring_view name : names) files.push_back(SideFilesOf(targetFolder, name));

    const bool undo = StoppedWhileReplacing(files);
    // The staged files go last, so that a repair stopped part way is judged the same by the next one.
    for (const SideFiles& file : files) {
        if (undo) PutBack(file);
        Remove(file, file.backup);
        Remove(file, file.added);
    }
    for (const SideFiles& file : files) Remove(file, file.staged);
}
