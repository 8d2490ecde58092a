#pragma once

#include <optional>
#include <string>

#include "common/handles.h"
#include "update/held_folder.h"
#include "update/kit_format.h"
#include "update/update_source.h"

// The patch to install over an installed file, and that file, open for reading through the handle it was proven
// through by its size and SHA-256. Nobody may write it while the handle is open.
struct ChosenPatch {
    CarriedContent patch;
    UniqueFile base;
};

// For a file the program carries as patches, the installed file in folder read once: nothing when it holds the
// update's bytes already, else the patch whose base it is. Throws EPatchBaseMissing when it is neither (another
// version, a file changed, a file missing), EUpdateError naming it with the system's reason when it cannot be read.
std::optional<ChosenPatch> ChoosePatch(const UpdateFile& file, const HeldFolder& folder);
