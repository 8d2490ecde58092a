#pragma once

#include <string>

#include "common/handles.h"

// The program's own file, opened once at path for reading (sharing reading and deletion, never writing) and
// proven to be the file that image, the base of a module mapped as an image, was mapped from: whatever is read of
// what the program carries is read through this handle, never through the name again, which another process may
// have given to another file since the program started. Throws EUpdateDamaged when the file at path is not the
// image's, EUpdateError naming the file, with the system's reason, when it cannot be opened or compared.
UniqueFile OpenProgramFile(const std::wstring& path, const void* image);

// The file this program was started from, by the name the system has for it; throws EUpdateError when it has none.
std::wstring OwnProgramPath();
