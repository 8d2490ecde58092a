#include "update/content_stream.h"

#include <algorithm>
#include <optional>

#include "update/file_operations.h"
#include "update/frame_decoding.h"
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

// Throws what a frame's decoding met, naming the file.
void Judge(FrameDecoding::Outcome outcome, const UpdateFile& file) {
    if (outcome == FrameDecoding::Outcome::kDamaged) throw UpdateDamaged(file.name);
    if (outcome == FrameDecoding::Outcome::kOutOfMemory) throw FileFailure(file.name, ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace

ContentStream::ContentStream(HANDLE source, const UpdateFile& file, std::span<const char> base,
                             const StopSwitch* stopSwitch, WorkerThread& reader, WorkerThread& checker,
                             std::function<void()> failing)
    : reader_(reader), checker_(checker), failing_(std::move(failing)) {
    for (Chunk& chunk : ring_) chunk.bytes = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    try {
        Start(reader_, [this, source, &file, base, stopSwitch] {
            const uint32_t method = file.carried ? file.carried->method : kKitStored;
            if (method == kKitZstandard || method == kKitZstandardPatch) {
                ReadDecoded(source, file, base, stopSwitch);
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
    SlimLock::Held held(lock_);
    if (handedOut_) {
        ++written_;
        handedOut_ = false;
        held.Changed();
    }
    while (outcome_ == Outcome::kRunning && written_ == checked_) held.Wait();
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
    SlimLock::Held held(lock_);
    if (outcome_ != Outcome::kRunning) return;
    outcome_ = outcome;
    error_ = error;
    held.Changed();
}

Chunk* ContentStream::RoomToRead(const StopSwitch* stopSwitch) {
    SlimLock::Held held(lock_);
    for (;;) {
        if (outcome_ != Outcome::kRunning) return nullptr;
        if (stopSwitch && stopSwitch->StopRequested()) throw UpdateStopped();
        // The writer's chunk, and those still to check or write, are not free.
        if (read_ - written_ < kChunks) {
            Chunk& chunk = ring_[read_ % kChunks];
            chunk.size = 0;
            return &chunk;
        }
        held.Wait();
    }
}

bool ContentStream::StillRunning(const StopSwitch* stopSwitch) {
    SlimLock::Held held(lock_);
    if (outcome_ != Outcome::kRunning) return false;
    if (stopSwitch && stopSwitch->StopRequested()) throw UpdateStopped();
    return true;
}

void ContentStream::ChunkRead(bool passedOn) {
    SlimLock::Held held(lock_);
    ++read_;
    if (passedOn) ++checked_;
    held.Changed();
}

void ContentStream::ReadingEnded(bool whole) {
    {
        SlimLock::Held held(lock_);
        readingEnded_ = true;
        held.Changed();
    }
    if (whole) End(Outcome::kWhole);
}

const Chunk* ContentStream::ChunkToCheck() {
    SlimLock::Held held(lock_);
    for (;;) {
        if (outcome_ != Outcome::kRunning) return nullptr;
        if (checked_ < read_) return &ring_[checked_ % kChunks];
        if (readingEnded_) return nullptr;
        held.Wait();
    }
}

void ContentStream::ChunkChecked() {
    SlimLock::Held held(lock_);
    ++checked_;
    held.Changed();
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

// The content the program carries as one Zstandard frame, decoded by the kit's rules (update/frame_decoding.h),
// each step hearing a stop or the stream's end, whatever the frame does.
void ContentStream::ReadDecoded(HANDLE source, const UpdateFile& file, std::span<const char> base,
                                const StopSwitch* stopSwitch) {
    FrameDecoding frame(*file.carried, base);
    const auto input = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    uint64_t at = StartOf(file);
    Chunk* output = nullptr;
    for (FrameDecoding::Outcome outcome = FrameDecoding::Outcome::kGoOn; outcome != FrameDecoding::Outcome::kDone;) {
        if (!StillRunning(stopSwitch)) return;
        if (!output && !(output = RoomToRead(stopSwitch))) return;
        if (frame.WantsInput())
            Judge(frame.Take(input.get(),
                             ReadInto(source, file, input.get(), Within(kChunkBytes, frame.StoredLeft()), at)),
                  file);
        size_t produced = 0;
        outcome = frame.Decode(output->bytes.get() + output->size, kChunkBytes - output->size, produced);
        Judge(outcome, file);
        output->size += static_cast<DWORD>(produced);
        if (output->size == kChunkBytes) {
            ChunkRead(false);
            output = nullptr;
        }
    }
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
