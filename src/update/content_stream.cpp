#include "update/content_stream.h"

// For the frame header, which a window limit must be checked in.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <optional>

#include "update/file_operations.h"
#include "update/kit_format.h"
#include "update/messages.h"
#include "update/sha256.h"

namespace {

// Large enough that the copy costs what the disk costs; small enough that memory stays flat and that, from a
// slow medium, progress moves and a stop is noticed within a fraction of a second.
constexpr DWORD kChunkBytes = 256 * 1024;

// At most room bytes, and at most left.
DWORD Within(DWORD room, uint64_t left) { return static_cast<DWORD>(std::min<uint64_t>(room, left)); }

// Where the content starts in its source: the program's file holds what it carries at an offset.
uint64_t StartOf(const UpdateFile& file) { return file.carried ? file.carried->offset : 0; }

// Reads up to room bytes of the source at offset at into buffer and moves at past them; 0 at the source's end.
// At an offset, so that the program's one handle serves every file it carries, whoever read it before.
DWORD ReadInto(HANDLE source, const UpdateFile& file, char* buffer, DWORD room, uint64_t& at) {
    const std::optional<DWORD> read = ReadFileAt(source, at, buffer, room);
    if (!read) throw FileFailure(file.name, GetLastError());
    at += *read;
    return *read;
}

// Reads the next stretch of what the program carries compressed, at most a chunk and never past its stored
// size: a decoder that still wants input when all was read, or a program cut short, is damage.
DWORD ReadStored(HANDLE source, const UpdateFile& file, char* buffer, uint64_t& at, uint64_t& storedLeft) {
    if (storedLeft == 0) throw UpdateDamaged(file.name);
    const DWORD read = ReadInto(source, file, buffer, Within(kChunkBytes, storedLeft), at);
    if (read == 0) throw UpdateDamaged(file.name);
    storedLeft -= read;
    return read;
}

// A decoder's room in chunk: one byte past the table's size, so that a stream that goes on past it is caught.
DWORD RoomIn(const Chunk& chunk, uint64_t sizeLeft) {
    const DWORD free = kChunkBytes - chunk.size;
    return sizeLeft < free ? static_cast<DWORD>(sizeLeft) + 1 : free;
}

// A Zstandard frame being decoded, into a window of at most kZstandardWindowLogMax; freed however the reading
// ends. Without a dictionary, a frame that needs one fails to decode.
class ZstandardDecoding {
public:
    explicit ZstandardDecoding(const std::wstring& name) : context_(ZSTD_createDCtx()) {
        if (!context_) throw FileFailure(name, ERROR_NOT_ENOUGH_MEMORY);
        ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kZstandardWindowLogMax);
    }
    ~ZstandardDecoding() { ZSTD_freeDCtx(context_); }
    ZstandardDecoding(const ZstandardDecoding&) = delete;
    ZstandardDecoding& operator=(const ZstandardDecoding&) = delete;

    ZSTD_DCtx* get() { return context_; }

private:
    ZSTD_DCtx* context_;
};

// Whether bytes begin with the header of a Zstandard frame that holds content (not a skippable frame's), asks a
// window of at most kZstandardWindowLogMax and needs no dictionary. Checked before any decoding, because the
// decoder takes a frame whose content size is in its header, and that fits the room given, in one pass that
// applies no window limit.
bool IsFrameWithin(const char* bytes, size_t size) {
    ZSTD_frameHeader header{};
    return ZSTD_getFrameHeader(&header, bytes, size) == 0 && header.frameType == ZSTD_frame &&
           header.windowSize <= (uint64_t{1} << kZstandardWindowLogMax) && header.dictID == 0;
}

}  // namespace

// Holds the stream's lock for a scope. The system's slim lock and condition variable: under Wine they wait
// without a round trip to its server, which the C runtime's threads library makes for every wait.
class ContentStream::Lock {
public:
    explicit Lock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~Lock() { ReleaseSRWLockExclusive(&lock_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void Wait(CONDITION_VARIABLE& changed) { SleepConditionVariableSRW(&changed, &lock_, INFINITE, 0); }

private:
    SRWLOCK& lock_;
};

ContentStream::ContentStream(HANDLE source, const UpdateFile& file, const StopSwitch* stopSwitch, WorkerThread& reader,
                             WorkerThread& checker, std::function<void()> failing)
    : reader_(reader), checker_(checker), failing_(std::move(failing)) {
    for (Chunk& chunk : ring_) chunk.bytes = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    try {
        Start(reader_, [this, source, &file, stopSwitch] {
            const uint32_t method = file.carried ? file.carried->method : kKitStored;
            if (method == kKitZstandard) {
                ReadDecoded(source, file, stopSwitch);
            } else {
                ReadAsItIs(source, file, stopSwitch);
            }
        });
        if (file.carried) Start(checker_, [this, &file] { Check(file); });
    } catch (...) {
        Stop();  // a job that could not start: the one already running must not outlive this
        throw;
    }
}

ContentStream::~ContentStream() { Stop(); }

void ContentStream::Stop() {
    End(Outcome::kAbandoned);
    reader_.Wait();
    checker_.Wait();
}

const Chunk* ContentStream::Next() {
    Lock lock(lock_);
    if (handedOut_) {
        ++written_;
        handedOut_ = false;
        WakeAllConditionVariable(&changed_);
    }
    while (outcome_ == Outcome::kRunning && written_ == checked_) lock.Wait(changed_);
    // A failure wins over whatever is still to write.
    if (outcome_ == Outcome::kFailed) std::rethrow_exception(error_);
    if (written_ == checked_) return nullptr;  // whole
    handedOut_ = true;
    return &ring_[written_ % kChunks];
}

template <typename Job>
void ContentStream::Start(WorkerThread& worker, Job job) {
    worker.Run([this, job] {
        try {
            job();
        } catch (...) {
            if (failing_) failing_();
            End(Outcome::kFailed, std::current_exception());
        }
    });
}

void ContentStream::End(Outcome outcome, std::exception_ptr error) {
    const Lock lock(lock_);
    if (outcome_ != Outcome::kRunning) return;
    outcome_ = outcome;
    error_ = error;
    WakeAllConditionVariable(&changed_);
}

Chunk* ContentStream::RoomToRead(const StopSwitch* stopSwitch) {
    Lock lock(lock_);
    for (;;) {
        if (outcome_ != Outcome::kRunning) return nullptr;
        if (stopSwitch && stopSwitch->StopRequested()) throw UpdateStopped();
        // The writer's chunk, and those still to check or write, are not free.
        if (read_ - written_ < kChunks) {
            Chunk& chunk = ring_[read_ % kChunks];
            chunk.size = 0;
            return &chunk;
        }
        lock.Wait(changed_);
    }
}

bool ContentStream::StillRunning(const StopSwitch* stopSwitch) {
    const Lock lock(lock_);
    if (outcome_ != Outcome::kRunning) return false;
    if (stopSwitch && stopSwitch->StopRequested()) throw UpdateStopped();
    return true;
}

void ContentStream::ChunkRead(bool passedOn) {
    const Lock lock(lock_);
    ++read_;
    if (passedOn) ++checked_;
    WakeAllConditionVariable(&changed_);
}

void ContentStream::ReadingEnded(bool whole) {
    {
        const Lock lock(lock_);
        readingEnded_ = true;
        WakeAllConditionVariable(&changed_);
    }
    if (whole) End(Outcome::kWhole);
}

const Chunk* ContentStream::ChunkToCheck() {
    Lock lock(lock_);
    for (;;) {
        if (outcome_ != Outcome::kRunning) return nullptr;
        if (checked_ < read_) return &ring_[checked_ % kChunks];
        if (readingEnded_) return nullptr;
        lock.Wait(changed_);
    }
}

void ContentStream::ChunkChecked() {
    const Lock lock(lock_);
    ++checked_;
    WakeAllConditionVariable(&changed_);
}

// The content as the source holds it: a folder's file to its end, or the stretch of the program that carries it.
void ContentStream::ReadAsItIs(HANDLE source, const UpdateFile& file, const StopSwitch* stopSwitch) {
    uint64_t at = StartOf(file);
    uint64_t left = file.carried ? file.carried->storedSize : UINT64_MAX;
    while (left > 0) {
        Chunk* chunk = RoomToRead(stopSwitch);
        if (!chunk) return;
        chunk->size = ReadInto(source, file, chunk->bytes.get(), Within(kChunkBytes, left), at);
        if (chunk->size == 0) break;
        left -= chunk->size;
        ChunkRead(!file.carried);
    }
    if (file.carried && left != 0) throw UpdateDamaged(file.name);  // the program was cut short
    ReadingEnded(!file.carried);
}

// Takes produced bytes that a decoder wrote into output, never more than the table's size, and passes output on
// once it is full.
void ContentStream::Decoded(Chunk*& output, size_t produced, uint64_t& sizeLeft, const UpdateFile& file) {
    if (produced > sizeLeft) throw UpdateDamaged(file.name);
    sizeLeft -= produced;
    output->size += static_cast<DWORD>(produced);
    if (output->size == kChunkBytes) {
        ChunkRead(false);
        output = nullptr;
    }
}

// The content the program carries as one Zstandard frame, decoded. Never more than the table's size comes out,
// whatever the frame says: a frame that is corrupt, ends early, asks a larger window or a dictionary, would
// decode past that size or stops making progress is damaged, as are stored bytes before it that are not a
// frame's start (a skippable frame) and any after it (another frame).
void ContentStream::ReadDecoded(HANDLE source, const UpdateFile& file, const StopSwitch* stopSwitch) {
    const CarriedContent& carried = *file.carried;
    ZstandardDecoding decoding(file.name);
    const auto input = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    ZSTD_inBuffer in{input.get(), 0, 0};
    uint64_t at = StartOf(file);
    uint64_t storedLeft = carried.storedSize;
    uint64_t sizeLeft = carried.installedSize;
    bool started = false;
    Chunk* output = nullptr;
    for (size_t result = 1; result != 0;) {
        // Each step hears a stop, or the stream's end, whatever the frame does.
        if (!StillRunning(stopSwitch)) return;
        if (!output && !(output = RoomToRead(stopSwitch))) return;
        if (in.pos == in.size) {
            in.size = ReadStored(source, file, input.get(), at, storedLeft);
            in.pos = 0;
            if (!started && !IsFrameWithin(input.get(), in.size)) throw UpdateDamaged(file.name);
            started = true;
        }
        ZSTD_outBuffer out{output->bytes.get() + output->size, RoomIn(*output, sizeLeft), 0};
        const size_t consumedBefore = in.pos;
        result = ZSTD_decompressStream(decoding.get(), &out, &in);
        if (ZSTD_isError(result)) {
            if (ZSTD_getErrorCode(result) == ZSTD_error_memory_allocation) {
                throw FileFailure(file.name, ERROR_NOT_ENOUGH_MEMORY);
            }
            throw UpdateDamaged(file.name);
        }
        // With input and room in hand, a step that takes and gives nothing cannot go on: damaged, never a loop.
        if (result != 0 && out.pos == 0 && in.pos == consumedBefore) throw UpdateDamaged(file.name);
        Decoded(output, out.pos, sizeLeft, file);
    }
    if (sizeLeft != 0 || storedLeft != 0 || in.pos != in.size) throw UpdateDamaged(file.name);
    if (output && output->size > 0) ChunkRead(false);
    ReadingEnded(false);
}

// Hashes the content as it passes; at its end, it must be exactly what the program's table says.
void ContentStream::Check(const UpdateFile& file) {
    Sha256 hash;
    uint64_t size = 0;
    while (const Chunk* chunk = ChunkToCheck()) {
        hash.Add(chunk->bytes.get(), chunk->size);
        size += chunk->size;
        ChunkChecked();
    }
    if (!StillRunning(nullptr)) return;
    if (size != file.carried->installedSize || hash.Finish() != file.carried->sha256) throw UpdateDamaged(file.name);
    End(Outcome::kWhole);
}
