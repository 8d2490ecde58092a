#pragma once

#include <optional>
#include <string>

#include "update/update_source.h"

// The update files that the program file at path carries, or nothing when it carries none. Throws
// EUpdateDamaged when it carries a table that is cut short, points past the program's end or names other
// files.
std::optional<UpdateSource> CarriedSource(const std::wstring& path);
