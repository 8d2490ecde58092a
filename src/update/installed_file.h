#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/handles.h"
#include "format/kit_format.h"
#include "update/held_folder.h"
#include "update/update_source.h"

// What the installed files hold, each read through the folder held (no link followed) by its size and SHA-256.

// Whether every file of source is installed in installFolder exactly as source carries it: the same size and
// SHA-256; a file that is not there is not. Reads the installed files only, shared for writing too, so that a game
// that has one open does not fail the answer. Throws EUpdateError naming a file that is there but cannot be read,
// with the system's reason: whether it matches cannot be told.
bool IsInstalledAsCarried(const UpdateSource& source, const std::wstring& installFolder);

// An installed file open for reading, and its size.
struct InstalledFile {
    UniqueFile file;
    uint64_t size = 0;
};

// For a file the program carries as patches, the installed file in folder that a patch decodes against, open shared
// for reading only (what is hashed is what the patch later decodes against, and nobody may write it while the handle
// is open); nothing when it is not there. Throws EUpdateError naming it with the system's reason when it cannot be
// opened.
std::optional<InstalledFile> OpenPatchBase(const UpdateFile& file, const HeldFolder& folder);

// The patch to install over an installed file, and that file, open through the handle it was proven through by its
// size and SHA-256.
struct ChosenPatch {
    CarriedContent patch;
    UniqueFile base;
};

// The installed file of OpenPatchBase read once: nothing when it holds the update's bytes already, else the patch
// whose base it is; read hears the size of each stretch hashed, and may throw to end the reading. Throws
// EPatchBaseMissing when it is neither (another version, a file changed, a file missing), EUpdateError naming it
// with the system's reason when it cannot be read.
std::optional<ChosenPatch> ChoosePatch(const UpdateFile& file, std::optional<InstalledFile> installed,
                                       const std::function<void(DWORD bytes)>& read);
