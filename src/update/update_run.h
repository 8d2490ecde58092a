#pragma once

#include <string>

#include "update/staged_replacement.h"

// Installs the update files "SCR.ifx" and "MSG.dat" of sourceFolder into installFolder, both or neither (each
// folder ends in "\"). Holds the installation's lock throughout, waiting up to a minute for another run, and
// first repairs what an interrupted run left, whatever becomes of this one. Throws EUpdateError when a file is
// missing, a copy fails or another run keeps the installation busy.
void InstallUpdate(const std::wstring& sourceFolder, const std::wstring& installFolder, const ReplacementSeams& seams = {});

// Installs the update files of the current directory into the product's installation folder, both or neither.
// Throws ERegistryException when the installation folder cannot be read, EUpdateError when the product is not
// installed or the update cannot be installed.
void CopyUpdateFiles();
