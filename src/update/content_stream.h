#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "common/slim_lock.h"
#include "common/worker_thread.h"
#include "update/update_content.h"
#include "update/update_steps.h"

// A part of an update file's content on its way from the source to the staged file.
struct Chunk {
    std::unique_ptr<char[]> bytes;
    DWORD size = 0;
};

// The content of one update file as its staged copy is written: produced by its reader (from a folder's file, the
// program's own, decoded or patched) and checked against the program's table where the program carries it, on worker
// threads, so that this work and the writing overlap. A few chunks go round a ring: read into, checked, written,
// read into again. The stream has one outcome, set once under its lock by whoever ends it: a failure on any
// thread ends it at once, and the writer hears that the content is whole only once it was checked.
class ContentStream {
public:
    // Starts reading content on reader, and checking it on checker where it has a SHA-256; content stays as it is
    // while the stream lives. Each worker takes its job once the one in hand has ended. A stop asked of stopSwitch
    // (if any) ends the reading within a chunk's work. failing, if any, runs on a worker that failed, before its
    // failure ends the stream: a test holds the worker there, where the other threads must not take the content for
    // whole.
    ContentStream(UpdateContent& content, const StopSwitch* stopSwitch, WorkerThread& reader, WorkerThread& checker,
                  std::function<void()> failing = {});
    // Ends whatever still runs and waits for it.
    ~ContentStream();
    ContentStream(const ContentStream&) = delete;
    ContentStream& operator=(const ContentStream&) = delete;

    // The next chunk, which stays as it is until the next call; nothing once the content is whole and, where the
    // program carries it, exactly what its table says. Throws what reading or checking met: EUpdateError naming
    // the file and the system's reason for a failed read, EUpdateDamaged for carried content that is not what the
    // table says, EUpdateStopped for a stop.
    const Chunk* Next();

private:
    enum class Outcome { kRunning, kWhole, kFailed, kAbandoned };
    static constexpr size_t kChunks = 4;

    // The workers' jobs.
    void Read(ContentReader& reader, bool passedOn, const StopSwitch* stopSwitch);
    void Check(const UpdateContent& content);

    // What the workers ask and tell. Those that wait return nothing, or false, once the stream has an outcome.
    Chunk* RoomToRead(const StopSwitch* stopSwitch);  // an empty chunk; throws EUpdateStopped for a stop
    bool StillRunning(const StopSwitch* stopSwitch);  // likewise
    void ChunkRead(bool passedOn);                    // passedOn: content without a SHA-256, which nothing checks
    void ReadingEnded(bool whole);                    // whole: nothing checks it either
    const Chunk* ChunkToCheck();
    void ChunkChecked();
    // Sets the outcome, unless the stream has one already.
    void End(Outcome outcome, std::exception_ptr error = nullptr);
    // Ends whatever still runs and waits for it.
    void Stop();

    template <typename Job>
    void Start(WorkerThread& worker, Job job);

    SlimLock lock_;
    std::array<Chunk, kChunks> ring_;
    // Counts of chunks since the start, each at most the one before: read (and decoded), checked (or passed on
    // unchecked), written. The chunk at written_ is the writer's while handedOut_.
    uint64_t read_ = 0;
    uint64_t checked_ = 0;
    uint64_t written_ = 0;
    bool handedOut_ = false;
    bool readingEnded_ = false;
    Outcome outcome_ = Outcome::kRunning;
    std::exception_ptr error_;
    WorkerThread& reader_;
    WorkerThread& checker_;
    std::function<void()> failing_;
};
