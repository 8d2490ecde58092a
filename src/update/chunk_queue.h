#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// A part of an update file's content on its way from the source to the staged file.
struct Chunk {
    std::unique_ptr<char[]> bytes;
    DWORD size = 0;
};

// Chunks handed from one step of a copy to the next, in order. At most capacity wait, so that a fast step waits
// for a slow one and memory stays flat.
class ChunkQueue {
public:
    explicit ChunkQueue(size_t capacity) : capacity_(capacity) {}
    ChunkQueue(const ChunkQueue&) = delete;
    ChunkQueue& operator=(const ChunkQueue&) = delete;

    // Waits for room; false when the queue was cancelled, and the chunk is not wanted any more.
    bool Push(Chunk chunk) {
        std::unique_lock lock(mutex_);
        roomFreed_.wait(lock, [&] { return cancelled_ || chunks_.size() < capacity_; });
        if (cancelled_) return false;
        chunks_.push_back(std::move(chunk));
        chunkAdded_.notify_one();
        return true;
    }

    // Waits for the next chunk; nothing once the queue is closed and empty, or cancelled.
    std::optional<Chunk> Pop() {
        std::unique_lock lock(mutex_);
        chunkAdded_.wait(lock, [&] { return cancelled_ || closed_ || !chunks_.empty(); });
        if (cancelled_ || chunks_.empty()) return std::nullopt;
        Chunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        roomFreed_.notify_one();
        return chunk;
    }

    // No more chunks come: the content is whole.
    void Close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        chunkAdded_.notify_all();
    }

    // The copy ends early: both sides stop waiting.
    void Cancel() {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        chunkAdded_.notify_all();
        roomFreed_.notify_all();
    }

    bool Cancelled() const {
        const std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable chunkAdded_;
    std::condition_variable roomFreed_;
    std::deque<Chunk> chunks_;
    bool closed_ = false;
    bool cancelled_ = false;
};
