#pragma once

#include <string>

#include "update/staged_replacement.h"
#include "update/update_source.h"
#include "update/update_steps.h"

// Installs the update files "SCR.ifx" and "MSG.dat" of source into installFolder, both or neither. Opens the
// folder once and works through it alone (held_folder.h). Holds the installation's lock throughout, waiting up
// to a minute for another run, and first repairs what an interrupted run left, whatever becomes of this one. Throws
// EUpdateError when a file is missing or damaged, a copy fails or another run keeps the installation busy.
void InstallUpdate(const UpdateSource& source, const std::wstring& installFolder, const UpdateSteps& steps = {});

// Where the update files come from: namedFolder when one is given (a relative one taken from the current
// directory), else the program's own file when it carries them, else the current directory. Throws
// EUpdateDamaged when the program carries a damaged table or its file is not the running program's, EUpdateError
// when its file cannot be read.
UpdateSource SourceOfUpdate(const std::wstring& namedFolder);

// Installs the update files of SourceOfUpdate(namedFolder) into the product's installation folder, both or
// neither. Throws ERegistryException when the installation folder cannot be read, EUpdateError when the product
// is not installed or the update cannot be installed.
void CopyUpdateFiles(const std::wstring& namedFolder = {}, const UpdateSteps& steps = {});
