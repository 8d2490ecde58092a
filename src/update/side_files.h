#pragma once

#include <span>
#include <string>
#include <string_view>

// The files an update run makes beside each installed file, and what they tell of a run that was interrupted.
//
// A run writes every new file whole and flushes it under its staged name before any installed file changes.
// Only then, file by file, it keeps the installed file's old content under the backup name (a second name for
// it, or the file itself moved aside), or, where nothing was installed, makes the empty "added" mark, and
// renames the staged file over the installed one: a staged file goes only by that rename. Once every file is
// replaced, the backups and marks go. The run only ever makes files: a folder of one of these names is
// someone else's.
struct SideFiles {
    std::wstring name;    // "SCR.ifx"
    std::wstring target;  // the installed file
    std::wstring staged;  // the new content
    std::wstring backup;  // the old content
    std::wstring added;   // the installed file did not exist, so undoing the update removes it
};

// targetFolder ends in "\".
SideFiles SideFilesOf(const std::wstring& targetFolder, std::wstring_view name);

// Whether a run that left these side files had begun replacing the installed files and not finished: old content
// kept beside a staged file. Then each replaced file gets its old content back; otherwise the installed files
// are all old or all new already, and only the side files go.
bool StoppedWhileReplacing(std::span<const SideFiles> files);

// Gives an installed file its old content back: the backup renamed over it where the run kept one (hadOldContent),
// else the file the run added taken away. false when the system refuses; GetLastError() tells why.
bool PutBackOldContent(const SideFiles& file, bool hadOldContent);
