#pragma once

#include <string_view>

#include "format/sha256_digest.h"

#include <cstddef>
#include <cstdint>

// SHA-256 (FIPS 180-4), computed here so that the kit maker needs no system library: the program checks each file
// it installs against it with the system's own. Bytes are added in parts of any size.
class Sha256Sum {
public:
    void Add(std::string_view bytes);
    // The digest of all that was added; the sum is spent.
    Sha256Digest Finish();

private:
    static constexpr size_t kBlockBytes = 64;
    uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    unsigned char block_[kBlockBytes] = {};
    size_t pending_ = 0;
    uint64_t length_ = 0;
};

// The SHA-256 of bytes.
Sha256Digest Sha256Of(std::string_view bytes);
