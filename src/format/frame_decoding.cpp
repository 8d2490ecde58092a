#include "format/frame_decoding.h"

// For the frame header, which a window limit must be checked in.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>

namespace {

// How much of the stored bytes is read at a time: the frame never needs to fit in memory.
constexpr size_t kInputBytes = 256 * 1024;

constexpr uint64_t kWholeWindowMost = uint64_t{1} << kZstandardWindowLogMax;

// The largest window content's frame may ask for: a whole file's, kZstandardWindowLogMax; a patch's, twice the
// larger of its base and its file, which reaches all of the base throughout the file however the maker rounds it.
uint64_t WindowMost(const CarriedContent& content) {
    if (content.method != kKitZstandardPatch) return kWholeWindowMost;
    return std::max(kWholeWindowMost, 2 * std::max(content.base.size, content.installedSize));
}

// The window log the decoder must allow for a window of at most most bytes.
int WindowLogFor(uint64_t most) {
    int log = kZstandardWindowLogMax;
    while (log < ZSTD_WINDOWLOG_MAX && (uint64_t{1} << log) < most) ++log;
    return log;
}

// Whether bytes begin with the header of a Zstandard frame that holds content (not a skippable frame's), states
// that its content is installedSize bytes, asks a window of at most windowMost and needs no dictionary. Checked
// before any decoding, because the decoder takes a frame whose content size is in its header, and that fits the
// room given, in one pass that applies no window limit; and a frame that states no size would make the decoder set
// up a window for the largest file its window allows, however small the frame.
bool IsFrameWithin(const char* bytes, size_t size, uint64_t installedSize, uint64_t windowMost) {
    ZSTD_frameHeader header{};
    return ZSTD_getFrameHeader(&header, bytes, size) == 0 && header.frameType == ZSTD_frame &&
           header.frameContentSize == installedSize && header.windowSize <= windowMost && header.dictID == 0;
}

}  // namespace

FrameDecoding::FrameDecoding(const CarriedContent& content, std::span<const char> base, ReadStored readStored)
    : context_(ZSTD_createDCtx()),
      windowMost_(WindowMost(content)),
      readStored_(std::move(readStored)),
      input_(std::make_unique_for_overwrite<char[]>(kInputBytes)),
      storedLeft_(content.storedSize),
      sizeLeft_(content.installedSize) {
    if (!context_) return;
    ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, WindowLogFor(windowMost_));
    // Referenced, not copied, for the one frame: the caller keeps the base for as long as this decodes.
    if (content.method == kKitZstandardPatch) ZSTD_DCtx_refPrefix(context_, base.data(), base.size());
}

FrameDecoding::~FrameDecoding() { ZSTD_freeDCtx(context_); }

// Reads the next stretch of the stored bytes for the decoder; the first must begin with a frame header the rule allows.
FrameDecoding::Outcome FrameDecoding::Take() {
    const size_t size = readStored_(input_.get(), static_cast<size_t>(std::min<uint64_t>(kInputBytes, storedLeft_)));
    if (size == 0) return Outcome::kDamaged;
    if (!started_ && !IsFrameWithin(input_.get(), size, sizeLeft_, windowMost_)) return Outcome::kDamaged;
    started_ = true;
    given_ = size;
    position_ = 0;
    storedLeft_ -= size;
    return Outcome::kGoOn;
}

FrameDecoding::Outcome FrameDecoding::Decode(char* out, size_t room, size_t& produced) {
    produced = 0;
    if (!context_) return Outcome::kOutOfMemory;
    if (WantsInput()) {
        if (const Outcome taken = Take(); taken != Outcome::kGoOn) return taken;
    }
    if (!started_) return Outcome::kDamaged;  // no stored bytes at all
    // One byte past the table's size, so that a frame that goes on past it is caught.
    ZSTD_outBuffer output{out, sizeLeft_ < room ? static_cast<size_t>(sizeLeft_) + 1 : room, 0};
    ZSTD_inBuffer input{input_.get(), given_, position_};
    const size_t result = ZSTD_decompressStream(context_, &output, &input);
    const size_t consumed = input.pos - position_;
    position_ = input.pos;
    if (ZSTD_isError(result))
        return ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation ? Outcome::kOutOfMemory : Outcome::kDamaged;
    if (output.pos > sizeLeft_) return Outcome::kDamaged;
    sizeLeft_ -= output.pos;
    produced = output.pos;
    if (result == 0)
        return sizeLeft_ == 0 && storedLeft_ == 0 && position_ == given_ ? Outcome::kDone : Outcome::kDamaged;
    // With room in hand and nothing more to give it, a step that takes and gives nothing cannot go on: a frame
    // that wants more than is stored, or that makes no progress, is damaged, never a loop.
    if (produced == 0 && consumed == 0 && !WantsInput()) return Outcome::kDamaged;
    return Outcome::kGoOn;
}
