#pragma once

#include <string>

// The product's installation folder as its installer recorded it in the registry,
// or an empty string when the product's key or its "Path" value is absent or empty.
// Throws ERegistryException when "Path" holds something other than a string or cannot be read.
std::wstring GetInstPath();

// GetInstPath, where an empty answer means the product is not installed: throws ENotInstalled then.
std::wstring InstalledProductPath();
