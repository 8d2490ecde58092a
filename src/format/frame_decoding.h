#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "format/kit_format.h"

struct ZSTD_DCtx_s;

// One Zstandard frame a kit carries, decoded by the kit's rules, a stretch at a time, for the program and the kit
// maker alike: the stored bytes are one frame that holds content (no skippable frame, nothing after it), states
// the table's installed size as its content size, asks a
// window of at most kZstandardWindowLogMax (a patch's: see kit_format.h), needs no dictionary, and decodes to
// exactly the table's installed size: never more comes out, whatever the frame says. A patch decodes against its
// base's bytes as the frame's prefix. Free of Windows, like the format.
class FrameDecoding {
public:
    enum class Outcome { kGoOn, kDone, kDamaged, kOutOfMemory };
    // Reads up to size of the stored bytes that follow those read before into buffer and answers how many: fewer only
    // where the file ends. A read that fails throws the caller's own error, which the decoding lets through.
    using ReadStored = std::function<size_t(char* buffer, size_t size)>;

    // base: for a patch, the bytes of its base, which its caller proved are of the base's size and SHA-256 and keeps
    // as they are until the decoding ends.
    FrameDecoding(const CarriedContent& content, std::span<const char> base, ReadStored readStored);
    ~FrameDecoding();
    FrameDecoding(const FrameDecoding&) = delete;
    FrameDecoding& operator=(const FrameDecoding&) = delete;

    // One step: reads more of the stored bytes where the decoder has taken all it had, then decodes into out, which
    // has room (more than none) for bytes; produced is how many it wrote. kDone once the frame ended with every
    // stored byte read and exactly the installed size decoded; a file that ends first is damage.
    Outcome Decode(char* out, size_t room, size_t& produced);

private:
    // Whether the decoder has taken all it was given and more of the stored bytes are left.
    bool WantsInput() const { return position_ == given_ && storedLeft_ > 0; }
    Outcome Take();

    ZSTD_DCtx_s* context_;
    uint64_t windowMost_;
    ReadStored readStored_;
    std::unique_ptr<char[]> input_;
    size_t given_ = 0;
    size_t position_ = 0;
    bool started_ = false;
    uint64_t storedLeft_;
    uint64_t sizeLeft_;
};
