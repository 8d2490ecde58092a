#include "update/interrupted_run.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "update/file_operations.h"

namespace {

// The run only ever makes files: a folder of the same name is someone else's.
bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Remove(const InstalledFileNames& file, const std::wstring& path) {
    if (IsFile(path) && !DeleteIfPresent(path)) ThrowCopyFailure(file.name, GetLastError());
}

void PutBack(const InstalledFileNames& file) {
    if (IsFile(file.backup)) {
        // Where the backup is a hard link of the target, the rename leaves both names; the backup goes next.
        if (!Rename(file.backup, file.target, MOVEFILE_REPLACE_EXISTING)) ThrowCopyFailure(file.name, GetLastError());
    } else if (IsFile(file.added)) {
        Remove(file, file.target);
    }
}

}  // namespace

void RepairInterruptedRun(const std::wstring& targetFolder, std::span<const std::wstring_view> names) {
    std::vector<InstalledFileNames> files;
    for (const std::wstring_view name : names) files.push_back(NamesFor(targetFolder, name));

    // Every file is staged before the first installed file changes, and a staged file goes only by the rename
    // that installs it. So old content kept beside a staged file means the run stopped part way through
    // replacing; kept old content alone means it had replaced them all.
    const bool anyStaged = std::ranges::any_of(files, [](const auto& file) { return IsFile(file.staged); });
    const bool anyKept =
        std::ranges::any_of(files, [](const auto& file) { return IsFile(file.backup) || IsFile(file.added); });
    // The staged files go last, so that a repair stopped part way is judged the same by the next one.
    for (const InstalledFileNames& file : files) {
        if (anyStaged && anyKept) PutBack(file);
        Remove(file, file.backup);
        Remove(file, file.added);
    }
    for (const InstalledFileNames& file : files) Remove(file, file.staged);
}
