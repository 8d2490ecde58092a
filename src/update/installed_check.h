#pragma once

#include <string>

#include "update/update_source.h"

// Whether every file of source is installed in installFolder exactly as source carries it, each read through
// the folder held (no link followed):
// the same size and SHA-256; a file that is not there is not. Reads the installed files only. Throws EUpdateError
// naming a file that is there but cannot be read, with the system's reason: whether it matches cannot be told.
bool IsInstalledAsCarried(const UpdateSource& source, const std::wstring& installFolder);
