#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "format/sha256_digest.h"

#include "update/update_errors.h"

// Every message of the update core, as the error box and the log show it; there is no other language. Each
// builds the error it belongs to, with the system's reason on a second line where a system call failed, and the
// exit code a run ends with for it (common/app_error.h): that reason, or the code of its kind.

// A file of the update could not be written, replaced, put back or removed: users read it as a failed copy.
EUpdateError FileFailure(const std::wstring& name, DWORD error);
// An update file is not in the folder the update is taken from; error is the reason when it is not simply absent
// (the update folder on a drive this elevated program does not see, say), which then says more than "missing".
EUpdateFileMissing UpdateFileMissing(const std::wstring& name, DWORD error = ERROR_SUCCESS);
// What the program carries is not what its table says, or the program was cut short.
EUpdateDamaged UpdateDamaged(const std::wstring& name);
// The installed file name is none of the versions the program's patches of it are made against: missing (nothing
// found), or of size bytes with sha256.
EPatchBaseMissing PatchBaseMissing(const std::wstring& name);
EPatchBaseMissing PatchBaseMissing(const std::wstring& name, uint64_t size, const Sha256Digest& sha256);
// A file that must be read could not be opened or read: the program's own file, which carries the update or shows
// that it carries none, or an installed file that /verify compares.
EUpdateError FileUnreadable(const std::wstring& name, DWORD error);
EUpdateError HashUnavailable(DWORD error);
// The current folder, where the update files are looked for, could not be read: the system's reason alone.
EUpdateError CurrentFolderUnreadable(DWORD error);
// Another run kept the installation for the whole wait.
EInstallationBusy InstallationBusy();
EUpdateStopped UpdateStopped();
// The run failed with failure (its message, where it has one) and could not put every installed file back.
ERollbackIncomplete RollbackIncomplete(const std::wstring& failure);
ENotInstalled NotInstalled();
ERegistryException PathUnreadable();
ERegistryException PathOfWrongType();
