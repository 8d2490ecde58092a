#pragma once

#include <windows.h>

#include <exception>
#include <mutex>
#include <optional>

#include "update/chunk_queue.h"
#include "update/update_source.h"
#include "update/worker_thread.h"

// The content of one update file as its staged copy is written: read from its source, inflated where the
// program carries it deflated, and checked against the program's table where the program carries it, on worker
// threads, so that this work and the writing overlap. Chunks come in order, and only a few are about at a time.
class ContentStream {
public:
    // Starts reading file's content from source, the open file that holds it (for what the program carries, its
    // own file, which the stream reads at the content's offset), on reader; checker checks what the program
    // carries. Both must be free, and stay so while the stream lives.
    ContentStream(HANDLE source, const UpdateFile& file, WorkerThread& reader, WorkerThread& checker);
    // Stops whatever still runs and waits for it.
    ~ContentStream();
    ContentStream(const ContentStream&) = delete;
    ContentStream& operator=(const ContentStream&) = delete;

    // The next chunk, which stays as it is until the next call; nothing once the content is whole and, where the
    // program carries it, exactly what its table says. Throws what reading met: EUpdateError naming the file and
    // the system's reason for a failed read, EUpdateDamaged for carried content that is not what the table says.
    const Chunk* Next();

private:
    template <typename Step>
    void Start(WorkerThread& worker, Step step);
    void Fail(std::exception_ptr error);
    // Cancels what still runs and waits for it.
    void Stop();

    // The chunks go round: empty ones wait in free_, are filled from the source (and inflated), wait in read_ to be
    // checked, in checked_ to be written, and come back. Their number bounds the memory, whatever the speeds.
    ChunkQueue free_;
    ChunkQueue read_;
    ChunkQueue checked_;
    std::optional<Chunk> written_;  // the chunk Next gave out last
    std::mutex errorMutex_;
    std::exception_ptr error_;
    WorkerThread& reader_;
    WorkerThread& checker_;
};
