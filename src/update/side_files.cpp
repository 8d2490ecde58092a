#include "update/side_files.h"

#include <windows.h>

#include <algorithm>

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

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
