#pragma once

#include <array>
#include <cstdint>

// A SHA-256, as the kit's table holds it and as the program computes it.
using Sha256Digest = std::array<uint8_t, 32>;
