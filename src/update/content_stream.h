#pragma once

#include <windows.h>

#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "update/chunk_queue.h"
#include "update/update_source.h"

// The content of one update file as its staged copy is written: read from its source, inflated where the
// program carries it deflated, and checked against the program's table where the program carries it, on threads
// of their own, so that this work and the writing overlap. Chunks come in order, and only a few wait at a time.
class ContentStream {
public:
    // Starts reading file's content from source, the open file that holds it (for what the program carries, its
    // own file, which the stream reads at the content's offset).
    ContentStream(HANDLE source, const UpdateFile& file);
    // Stops whatever still runs and waits for it.
    ~ContentStream();
    ContentStream(const ContentStream&) = delete;
    ContentStream& operator=(const ContentStream&) = delete;

    // The next chunk; nothing once the content is whole and, where the program carries it, exactly what its table
    // says. Throws what reading met: EUpdateError naming the file and the system's reason for a failed read,
    // EUpdateDamaged for carried content that is not what the table says.
    std::optional<Chunk> Next();

private:
    template <typename Step>
    void Start(Step step);
    void Fail(std::exception_ptr error);
    void StopAll();

    ChunkQueue read_;     // from the source (inflated), on to the check
    ChunkQueue checked_;  // on to the writing
    std::mutex errorMutex_;
    std::exception_ptr error_;
    std::vector<std::thread> steps_;
};
