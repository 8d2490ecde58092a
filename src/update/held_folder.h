#pragma once

#include <windows.h>
// NtCreateFile's dispositions and options, which HeldFolder::Open takes.
#include <winternl.h>

#include <string>
#include <string_view>

#include "common/handles.h"

// How the run opens a file it will rename or remove: delete access and what tells the file's kind, sharing
// everything, so that a holder that shares deletion keeps what it holds while nobody else can open it without.
inline constexpr ACCESS_MASK kMoveAccess = DELETE | FILE_READ_ATTRIBUTES;
inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The installation folder, opened once and held for the whole run, so that the run never acts on it by name
// again: the elevated run works in a folder that standard users may be able to change, and a name can be made to
// lead anywhere between one look and the next.
//
// The path is walked from its drive one folder at a time, each opened as itself. A folder that is a link (a
// junction, a mount point or a symbolic link) is followed only when an administrator owns it, as when an
// administrator moved the game to another drive; anyone else's link is refused with ERROR_REPARSE_POINT_ENCOUNTERED.
// The folder is held without sharing deletion, so it cannot be renamed, moved or replaced while it is held.
class HeldFolder {
public:
    explicit HeldFolder(const std::wstring& path);

    // ERROR_SUCCESS, or why the folder could not be opened.
    DWORD Error() const { return error_; }
    HANDLE get() const { return folder_.get(); }

    // Opens the file called name in the folder as itself: a link there is opened, never followed. access,
    // share, disposition and options as NtCreateFile takes them; error is ERROR_SUCCESS or the system's reason.
    UniqueFile Open(std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
                    DWORD& error) const;
    // Gives file, opened in this folder with delete access, the name to in it, replacing a file of that name when
    // replace says so. The system's reason, or ERROR_SUCCESS.
    DWORD Rename(HANDLE file, std::wstring_view to, bool replace) const;
    // Renames file over to while to stays open, holders sharing deletion keeping what they hold (the system's
    // POSIX rename); the system's reason where it or the drive has none, or refuses (Wine 10 takes the class but
    // not the POSIX part, and refuses the open target).
    DWORD ReplaceOpen(HANDLE file, std::wstring_view to) const;
    // Gives file a second name, to, in this folder.
    DWORD Link(HANDLE file, std::wstring_view to) const;

private:
    UniqueFile folder_;
    DWORD error_ = ERROR_SUCCESS;
};

// Whether a link owned by owner was made by an administrator: its owner is the Administrators group, the system or
// TrustedInstaller, which nobody else can give a file, or runningUser, the administrator who runs this program (a
// drive they mounted in a folder, say).
bool IsTrustedLinkOwner(PSID owner, PSID runningUser);

// Removes the name file was opened by (with delete access) once the last handle to it closes; the reason or
// ERROR_SUCCESS.
DWORD DeleteOpenFile(HANDLE file);

// Whether file is a plain file of one name: no link, no folder, no second name elsewhere.
bool IsPlainFile(HANDLE file);
bool IsFolder(HANDLE file);
