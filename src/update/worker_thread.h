#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A thread that runs one job at a time, for as long as it lives: a run starts its threads once, not for each
// file, since a new thread costs more than a job (under Wine, about a megabyte of memory each).
class WorkerThread {
public:
    WorkerThread() : thread_([this] { Serve(); }) {}
    // Waits for the job in hand, then ends the thread.
    ~WorkerThread() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts job, which must not throw; call it only once the job before has ended (Wait).
    void Run(std::function<void()> job) {
        {
            const std::lock_guard lock(mutex_);
            job_ = std::move(job);
        }
        changed_.notify_all();
    }

    // Whether no job is in hand. Once it says so, what the last job wrote may be read, and another started.
    bool Idle() {
        const std::lock_guard lock(mutex_);
        return !job_;
    }

    // Returns once the job in hand, if any, has ended.
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !job_; });
    }

private:
    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return job_ || ending_; });
            if (!job_) return;
            lock.unlock();
            job_();
            lock.lock();
            job_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;  // while it runs
    bool ending_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};
