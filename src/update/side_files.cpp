#include "update/side_files.h"

#include <windows.h>

#include <algorithm>

#include "update/file_operations.h"

SideFiles SideFilesOf(const std::wstring& targetFolder, std::wstring_view name) {
    const std::wstring target = targetFolder + std::wstring(name);
    return {std::wstring(name), target, target + L".~new", target + L".~old", target + L".~add"};
}

bool StoppedWhileReplacing(std::span<const SideFiles> files) {
    const bool anyStaged = std::ranges::any_of(files, [](const SideFiles& file) { return IsFile(file.staged); });
    const bool anyKept =
        std::ranges::any_of(files, [](const SideFiles& file) { return IsFile(file.backup) || IsFile(file.added); });
    return anyStaged && anyKept;
}

bool PutBackOldContent(const SideFiles& file, bool hadOldContent) {
    // Where the backup is a hard link of the target, the rename leaves both names; the backup goes after this.
    if (hadOldContent) return Rename(file.backup, file.target, MOVEFILE_REPLACE_EXISTING);
    return !IsFile(file.target) || DeleteIfPresent(file.target);
}
