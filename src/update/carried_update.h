#pragma once

#include <optional>
#include <string>

#include "update/update_source.h"

// The update files that the program file at path carries (update/kit_format.h), or nothing when it carries none:
// when its file ends with its image, or with the zeros a signing tool puts before the signature. Throws
// EUpdateDamaged when anything else follows the image: a kit that is cut short, of a version this program does
// not read, with a table that names other files or numbers that its content cannot have.
std::optional<UpdateSource> CarriedSource(const std::wstring& path);
