#pragma once

#include <string>
#include <string_view>

// The files an update run makes beside each installed file, by their names in the installation folder, and what
// they tell of a run that was interrupted.
//
// A run writes every new file whole and flushes it under its staged name before any installed file changes.
// Only then, file by file, it keeps the installed file's old content under the backup name (a second name for
// it, or the file itself moved aside), or, where nothing was installed, makes the empty "added" mark, and
// renames the staged file over the installed one: a staged file goes only by that rename. Once every file is
// replaced, the backups and marks go. The run only ever makes plain files of one name: a link, a folder or a
// file with a second name elsewhere under one of these names is someone else's.
struct SideFiles {
    std::wstring name;    // "SCR.ifx", the installed file
    std::wstring staged;  // the new content
    std::wstring backup;  // the old content
    std::wstring added;   // the installed file did not exist, so undoing the update removes it
};

inline SideFiles SideFilesOf(std::wstring_view name) {
    const std::wstring target(name);
    return {target, target + L".~new", target + L".~old", target + L".~add"};
}

// The run's lock: the file a run holds, alone, in the installation folder while it works there, removed when it
// ends however it ends.
inline constexpr wchar_t kLockFileName[] = L"update.~lock";
