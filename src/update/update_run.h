#pragma once

#include <string>

#include "update/staged_replacement.h"
#include "update/update_steps.h"

// Installs the update files "SCR.ifx" and "MSG.dat" of sourceFolder into installFolder, both or neither (each
// folder ends in "\"). Holds the installation's lock throughout, waiting up to a minute for another run, and
// first repairs what an interrupted run left, whatever becomes of this one. Throws EUpdateError when a file is
// missing, a copy fails or another run keeps the installation busy.
void InstallUpdate(const std::wstring& sourceFolder, const std::wstring& installFolder, const UpdateSteps& steps = {},
                   const ReplacementSeams& seams = {});

// Installs the update files of a folder into the product's installation folder, both or neither: of the
// current directory, or of namedFolder when one is given (a relative one taken from the current directory).
// Throws ERegistryException when the installation folder cannot be read, EUpdateError when the product is not
// installed or the update cannot be installed.
void CopyUpdateFiles(const std::wstring& namedFolder = {}, const UpdateSteps& steps = {});
