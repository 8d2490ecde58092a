#pragma once

#include <string_view>

#include "update/sha256_digest.h"

// The SHA-256 of bytes (FIPS 180-4), computed here so that the kit maker needs no system library: the program
// checks each file it installs against it with the system's own.
Sha256Digest Sha256Of(std::string_view bytes);
