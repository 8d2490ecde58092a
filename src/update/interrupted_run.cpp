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
    const bool hadOldContent = IsFile(file.backup);
    if ((hadOldContent || IsFile(file.added)) && !PutBackOldContent(file, hadOldContent))
        throw FileFailure(file.name, GetLastError());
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
