#include "kit/sha256_of.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
uint32_t BigEndianAt(const unsigned char* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void AddBlock(uint32_t state[8], const unsigned char* block) {
    uint32_t schedule[64];
    for (int i = 0; i < 16; ++i) schedule[i] = BigEndianAt(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = std::rotr(schedule[i - 15], 7) ^ std::rotr(schedule[i - 15], 18) ^ (schedule[i - 15] >> 3);
        const uint32_t s1 = std::rotr(schedule[i - 2], 17) ^ std::rotr(schedule[i - 2], 19) ^ (schedule[i - 2] >> 10);
        schedule[i] = schedule[i - 16] + s0 + schedule[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
             h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                            kRoundConstants[i] + schedule[i];
        const uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const uint32_t worked[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) state[i] += worked[i];
}

}  // namespace

void Sha256Sum::Add(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    length_ += bytes.size();
    size_t at = 0;
    // First the block begun before, then whole blocks, then what is left for the next.
    if (pending_ > 0) {
        at = std::min(bytes.size(), kBlockBytes - pending_);
        std::memcpy(block_ + pending_, data, at);
        pending_ += at;
        if (pending_ < kBlockBytes) return;
        AddBlock(state_, block_);
        pending_ = 0;
    }
    for (; bytes.size() - at >= kBlockBytes; at += kBlockBytes) AddBlock(state_, data + at);
    pending_ = bytes.size() - at;
    std::memcpy(block_, data + at, pending_);
}

Sha256Digest Sha256Sum::Finish() {
    // The rest, a 1 bit, zeros, and the length in bits: one block or two.
    unsigned char tail[2 * kBlockBytes] = {};
    std::memcpy(tail, block_, pending_);
    tail[pending_] = 0x80;
    const size_t tailBytes = pending_ + 1 + 8 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
    const uint64_t bits = length_ * 8;
    for (int i = 0; i < 8; ++i) tail[tailBytes - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t at = 0; at < tailBytes; at += kBlockBytes) AddBlock(state_, tail + at);

    Sha256Digest digest{};
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

Sha256Digest Sha256Of(std::string_view bytes) {
    Sha256Sum sum;
    sum.Add(bytes);
    return sum.Finish();
}
