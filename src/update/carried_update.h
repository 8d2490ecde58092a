#pragma once

#include <optional>
#include <string>

#include "common/handles.h"
#include "update/update_source.h"

// The update files that program, the open file of the program at path, carries (format/kit_format.h), read
// through that handle only, which the source keeps for their contents; nothing when it carries none: when its file
// ends with its image, or with the zeros a signing tool puts before the signature. Throws EUpdateDamaged when the
// file is no program, or when anything else follows the image: a kit that is cut short, of a version this program
// does not read, with a table that names other files or numbers that its content cannot have. Throws EUpdateError
// naming the program, with the system's reason, when the file cannot be read.
std::optional<UpdateSource> CarriedSource(UniqueFile program, const std::wstring& path);

// What the running program carries, read through its own file (OpenProgramFile).
std::optional<UpdateSource> CarriedByThisProgram();
