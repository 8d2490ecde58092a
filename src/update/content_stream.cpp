#include "update/content_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "update/messages.h"
#include "update/sha256.h"

namespace {

// Large enough that the copy costs what the disk costs; small enough that memory stays flat and that, from a
// slow medium, progress moves and a stop is noticed within a fraction of a second.
constexpr DWORD kChunkBytes = 256 * 1024;
// Enough that reading, checking and writing each have one in hand and one is free.
constexpr size_t kChunks = 4;

// Reads up to wanted bytes of the source into chunk, after what it holds; 0 at the source's end.
DWORD ReadInto(HANDLE source, const UpdateFile& file, Chunk& chunk, uint64_t wanted) {
    const auto room = static_cast<DWORD>(std::min<uint64_t>(kChunkBytes - chunk.size, wanted));
    DWORD read = 0;
    if (!ReadFile(source, chunk.bytes.get() + chunk.size, room, &read, nullptr))
        throw FileFailure(file.name, GetLastError());
    return read;
}

// The content as the source holds it: a folder's file to its end, or the stretch of the program that carries it.
void ReadAsItIs(HANDLE source, const UpdateFile& file, ChunkQueue& empty, ChunkQueue& out) {
    uint64_t remaining = file.carried ? file.carried->storedSize : UINT64_MAX;
    while (remaining > 0) {
        std::optional<Chunk> chunk = empty.Pop();
        if (!chunk) return;
        chunk->size = 0;
        chunk->size = ReadInto(source, file, *chunk, remaining);
        if (chunk->size == 0) break;
        remaining -= chunk->size;
        if (!out.Push(*std::move(chunk))) return;
    }
    if (file.carried && remaining != 0) throw UpdateDamaged(file.name);  // the program was cut short
}

// A zlib stream being inflated; ended however the reading ends.
class Inflation {
public:
    explicit Inflation(const std::wstring& name) {
        if (inflateInit(&stream_) != Z_OK) throw FileFailure(name, ERROR_NOT_ENOUGH_MEMORY);
    }
    ~Inflation() { inflateEnd(&stream_); }
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;

    z_stream* operator->() { return &stream_; }

private:
    z_stream stream_{};
};

// The content the program carries deflated, inflated. Never more than the table's size comes out, whatever the
// stream says: a stream that is corrupt, ends early, would inflate past that size or leaves stored bytes unread
// is damaged.
void ReadInflated(HANDLE source, const UpdateFile& file, ChunkQueue& empty, ChunkQueue& out) {
    const CarriedContent& carried = *file.carried;
    Inflation inflation(file.name);
    Chunk input{std::make_unique_for_overwrite<char[]>(kChunkBytes), 0};
    uint64_t storedLeft = carried.storedSize;
    uint64_t sizeLeft = carried.size;
    std::optional<Chunk> output = empty.Pop();
    if (!output) return;
    output->size = 0;
    for (int result = Z_OK; result != Z_STREAM_END;) {
        if (inflation->avail_in == 0) {
            if (storedLeft == 0) throw UpdateDamaged(file.name);
            input.size = 0;
            input.size = ReadInto(source, file, input, storedLeft);
            if (input.size == 0) throw UpdateDamaged(file.name);  // the program was cut short
            storedLeft -= input.size;
            inflation->next_in = reinterpret_cast<Bytef*>(input.bytes.get());
            inflation->avail_in = input.size;
        }
        // One byte of room past the table's size, so that a stream that goes on past it is caught.
        const auto room = static_cast<uInt>(std::min<uint64_t>(kChunkBytes - output->size, sizeLeft + 1));
        inflation->next_out = reinterpret_cast<Bytef*>(output->bytes.get() + output->size);
        inflation->avail_out = room;
        result = inflate(inflation.operator->(), Z_NO_FLUSH);
        if (result == Z_MEM_ERROR) throw FileFailure(file.name, ERROR_NOT_ENOUGH_MEMORY);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw UpdateDamaged(file.name);
        const uInt produced = room - inflation->avail_out;
        if (produced > sizeLeft) throw UpdateDamaged(file.name);
        sizeLeft -= produced;
        output->size += produced;
        if (output->size == kChunkBytes) {
            if (!out.Push(*std::move(output))) return;
            if (!(output = empty.Pop())) return;
            output->size = 0;
        }
    }
    if (sizeLeft != 0 || storedLeft != 0 || inflation->avail_in != 0) throw UpdateDamaged(file.name);
    if (output->size > 0) out.Push(*std::move(output));
}

// Passes the content on, hashing it; at its end, it must be exactly what the program's table says.
void Check(const UpdateFile& file, ChunkQueue& in, ChunkQueue& out) {
    Sha256 hash;
    uint64_t size = 0;
    while (std::optional<Chunk> chunk = in.Pop()) {
        hash.Add(chunk->bytes.get(), chunk->size);
        size += chunk->size;
        if (!out.Push(*std::move(chunk))) return;
    }
    if (in.Cancelled()) return;
    if (size != file.carried->size || hash.Finish() != file.carried->sha256) throw UpdateDamaged(file.name);
}

}  // namespace

ContentStream::ContentStream(HANDLE source, const UpdateFile& file, WorkerThread& reader, WorkerThread& checker)
    : free_(kChunks), read_(kChunks), checked_(kChunks), reader_(reader), checker_(checker) {
    for (size_t i = 0; i < kChunks; ++i) free_.Push({std::make_unique_for_overwrite<char[]>(kChunkBytes), 0});
    // A folder's file goes straight on to the writing; what the program carries is checked on the way.
    ChunkQueue& readOut = file.carried ? read_ : checked_;
    try {
        Start(reader_, [this, source, &file, &readOut] {
            if (file.carried && file.carried->deflated) {
                ReadInflated(source, file, free_, readOut);
            } else {
                ReadAsItIs(source, file, free_, readOut);
            }
            readOut.Close();
        });
        if (file.carried) {
            Start(checker_, [this, &file] {
                Check(file, read_, checked_);
                checked_.Close();
            });
        }
    } catch (...) {
        Stop();  // a job that could not start: the one already running must not outlive this
        throw;
    }
}

ContentStream::~ContentStream() { Stop(); }

void ContentStream::Stop() {
    free_.Cancel();
    read_.Cancel();
    checked_.Cancel();
    reader_.Wait();
    checker_.Wait();
}

const Chunk* ContentStream::Next() {
    if (written_) free_.Push(*std::move(written_));
    written_ = checked_.Pop();
    if (written_) return &*written_;
    if (checked_.Cancelled()) {
        const std::lock_guard lock(errorMutex_);
        if (error_) std::rethrow_exception(error_);
    }
    return nullptr;
}

template <typename Step>
void ContentStream::Start(WorkerThread& worker, Step step) {
    worker.Run([this, step] {
        try {
            step();
        } catch (...) {
            Fail(std::current_exception());
        }
    });
}

void ContentStream::Fail(std::exception_ptr error) {
    {
        const std::lock_guard lock(errorMutex_);
        if (!error_) error_ = error;
    }
    free_.Cancel();
    read_.Cancel();
    checked_.Cancel();
}
