#include "update/content_stream.h"

#include <algorithm>

#include "update/messages.h"
#include "update/sha256.h"

namespace {

// Large enough that the copy costs what the disk costs; small enough that memory stays flat and that, from a
// slow medium, progress moves and a stop is noticed within a fraction of a second.
constexpr DWORD kChunkBytes = 256 * 1024;

}  // namespace

ContentStream::ContentStream(UpdateContent& content, const StopSwitch* stopSwitch, WorkerThread& reader,
                             WorkerThread& checker, std::function<void()> failing)
    : reader_(reader), checker_(checker), failing_(std::move(failing)) {
    for (Chunk& chunk : ring_) chunk.bytes = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    try {
        Start(reader_, [this, &content, stopSwitch] { Read(*content.reader, !content.sha256, stopSwitch); });
        if (content.sha256) Start(checker_, [this, &content] { Check(content); });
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

// The content, each chunk filled by as many of its reader's steps as it takes, each step hearing a stop or the
// stream's end, whatever the content does.
void ContentStream::Read(ContentReader& reader, bool passedOn, const StopSwitch* stopSwitch) {
    Chunk* output = nullptr;
    for (bool more = true; more;) {
        if (!StillRunning(stopSwitch)) return;
        if (!output && !(output = RoomToRead(stopSwitch))) return;
        DWORD produced = 0;
        more = reader.Read(output->bytes.get() + output->size, kChunkBytes - output->size, produced);
        output->size += produced;
        if (output->size == kChunkBytes) {
            ChunkRead(passedOn);
            output = nullptr;
        }
    }
    if (output && output->size > 0) ChunkRead(passedOn);
    ReadingEnded(passedOn);
}

// Hashes the content as it passes; at its end, it must be exactly what the program's table says.
void ContentStream::Check(const UpdateContent& content) {
    Sha256 hash;
    uint64_t size = 0;
    while (const Chunk* chunk = ChunkToCheck()) {
        hash.Add(chunk->bytes.get(), chunk->size);
        size += chunk->size;
        ChunkChecked();
    }
    if (!StillRunning(nullptr)) return;
    if (size != content.size || hash.Finish() != *content.sha256) throw UpdateDamaged(content.name);
    End(Outcome::kWhole);
}
