#pragma once

// Installs the update files "SCR.ifx" and "MSG.dat" of the current directory into the product's
// installation folder, both or neither. Throws ERegistryException when the installation folder
// cannot be read, EUpdateError when the product is not installed, a file is missing or a copy fails.
void CopyUpdateFiles();
