#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/handles.h"

using Sha256Digest = std::array<uint8_t, 32>;

// SHA-256 as the system computes it (the CryptoAPI in advapi32, which the program imports anyway), fed in parts.
// Throws EUpdateError when the system cannot compute it.
class Sha256 {
public:
    Sha256();
    void Add(const void* data, size_t bytes);
    Sha256Digest Finish();

private:
    UniqueCryptProvider provider_;
    UniqueCryptHash hash_;
};
