#pragma once

#include <array>
#include <cstdint>
#include <string>

// A SHA-256, as the kit's table holds it and as the program computes it.
using Sha256Digest = std::array<uint8_t, 32>;

// The digest as 64 lowercase hexadecimal digits, as tables and logs show it.
template <typename Char>
std::basic_string<Char> HexOf(const Sha256Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::basic_string<Char> hex;
    for (const uint8_t byte : digest) hex += {Char(kHex[byte >> 4]), Char(kHex[byte & 15])};
    return hex;
}
