#pragma once

#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include "common/slim_lock.h"

// A thread that runs one job at a time, for as long as it lives: a run starts its threads once, not for each
// file, since a new thread costs more than a job (under Wine, about a megabyte of memory each). A job's failure
// travels with the job: whoever waits for it gets it.
class WorkerThread {
public:
    WorkerThread() : thread_([this] { Serve(); }) {}
    // Waits for the job in hand, whose failure nobody waits for any more, then ends the thread.
    ~WorkerThread() {
        {
            SlimLock::Held held(lock_);
            ending_ = true;
            held.Changed();
        }
        thread_.join();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts job once the one before has ended; throws that one's failure instead, if it failed.
    void Run(std::function<void()> job) {
        SlimLock::Held held(lock_);
        WaitForTheJob(held);
        job_ = std::move(job);
        held.Changed();
    }

    // Whether no job is in hand.
    bool Idle() {
        const SlimLock::Held held(lock_);
        return !job_;
    }

    // Returns once the job in hand, if any, has ended; throws its failure, once.
    void Wait() {
        SlimLock::Held held(lock_);
        WaitForTheJob(held);
    }

private:
    void WaitForTheJob(SlimLock::Held& held) {
        while (job_) held.Wait();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    void Serve() {
        for (;;) {
            {
                SlimLock::Held held(lock_);
                while (!job_ && !ending_) held.Wait();
                if (!job_) return;
            }
            // The job runs without the lock, so that whoever waits for it can ask; nobody changes job_ meanwhile.
            std::exception_ptr failure;
            try {
                job_();
            } catch (...) {
                failure = std::current_exception();
            }
            SlimLock::Held held(lock_);
            job_ = nullptr;
            failure_ = failure;
            held.Changed();
        }
    }

    SlimLock lock_;
    std::function<void()> job_;   // while it runs
    std::exception_ptr failure_;  // of the job that ended, until someone waits for it
    bool ending_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};
