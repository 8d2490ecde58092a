#pragma once

#include <string>

#include "update/update_source.h"

// Whether every file of source is installed in installFolder (ending in "\") exactly as source carries it:
// the same size and SHA-256. Reads the installed files only; a file that cannot be read does not match.
bool IsInstalledAsCarried(const UpdateSource& source, const std::wstring& installFolder);
