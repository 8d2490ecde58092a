#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

// A part of an update file's content on its way from the source to the staged file.
struct Chunk {
    std::unique_ptr<char[]> bytes;
    DWORD size = 0;
};

// Chunks handed from one step of a copy to another, in order. At most capacity wait, so that a fast step waits
// for a slow one. The system's slim lock and condition variable: under Wine they wait without a round trip to
// its server, which the C runtime's threads library makes for every wait.
class ChunkQueue {
public:
    explicit ChunkQueue(size_t capacity) : capacity_(capacity) {}
    ChunkQueue(const ChunkQueue&) = delete;
    ChunkQueue& operator=(const ChunkQueue&) = delete;

    // Waits for room; false when the queue was cancelled, and the chunk is not wanted any more.
    bool Push(Chunk chunk) {
        const Lock lock(lock_);
        while (!cancelled_ && chunks_.size() >= capacity_) SleepConditionVariableSRW(&roomFreed_, &lock_, INFINITE, 0);
        if (cancelled_) return false;
        chunks_.push_back(std::move(chunk));
        WakeConditionVariable(&chunkAdded_);
        return true;
    }

    // Waits for the next chunk; nothing once the queue is closed and empty, or cancelled.
    std::optional<Chunk> Pop() {
        const Lock lock(lock_);
        while (!cancelled_ && !closed_ && chunks_.empty()) SleepConditionVariableSRW(&chunkAdded_, &lock_, INFINITE, 0);
        if (cancelled_ || chunks_.empty()) return std::nullopt;
        Chunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        WakeConditionVariable(&roomFreed_);
        return chunk;
    }

    // No more chunks come: the content is whole.
    void Close() {
        const Lock lock(lock_);
        closed_ = true;
        WakeAllConditionVariable(&chunkAdded_);
    }

    // The copy ends early: both sides stop waiting.
    void Cancel() {
        const Lock lock(lock_);
        cancelled_ = true;
        WakeAllConditionVariable(&chunkAdded_);
        WakeAllConditionVariable(&roomFreed_);
    }

    bool Cancelled() const {
        const Lock lock(lock_);
        return cancelled_;
    }

private:
    // Holds the lock for a scope.
    class Lock {
    public:
        explicit Lock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
        ~Lock() { ReleaseSRWLockExclusive(&lock_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        SRWLOCK& lock_;
    };

    const size_t capacity_;
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE chunkAdded_ = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE roomFreed_ = CONDITION_VARIABLE_INIT;
    std::deque<Chunk> chunks_;
    bool closed_ = false;
    bool cancelled_ = false;
};
