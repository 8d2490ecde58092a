// The one way the run puts work on threads: a job at a time, each failure handed to whoever waits for it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "common/worker_thread.h"

namespace {

// A job given while another runs waits for it, and neither is lost. That the giver waits can only be seen as the
// absence of its return: it is given a tenth of a second, far longer than a return takes.
TEST(WorkerThread, TakesAJobGivenWhileAnotherRunsOnceThatEnds) {
    WorkerThread worker;
    std::atomic<bool> release = false;
    std::atomic<int> ran = 0;
    const auto job = [&] {
        while (!release) Sleep(1);
        ran.fetch_add(1);
    };
    worker.Run(job);
    std::atomic<bool> secondGiven = false;
    std::thread giver([&] {
        worker.Run(job);
        secondGiven = true;
    });
    Sleep(100);
    EXPECT_FALSE(secondGiven) << "a job was taken while another ran";
    release = true;
    giver.join();
    worker.Wait();
    EXPECT_EQ(ran, 2);
}

// A job's failure goes to whoever waits for it, once, whether the job ended before the wait began or while it
// waited; a job given after a failed one is refused with that failure.
TEST(WorkerThread, HandsAFailureToWhoeverWaitsOnce) {
    WorkerThread worker;
    worker.Run([] { throw std::runtime_error("failed before the wait"); });
    while (!worker.Idle()) Sleep(1);
    EXPECT_THROW(worker.Wait(), std::runtime_error);
    EXPECT_NO_THROW(worker.Wait());

    // The job cannot fail before it is released, a while after the wait begins.
    std::atomic<bool> release = false;
    worker.Run([&] {
        while (!release) Sleep(1);
        throw std::runtime_error("failed while waited for");
    });
    std::thread releaser([&] {
        Sleep(100);
        release = true;
    });
    EXPECT_THROW(worker.Wait(), std::runtime_error);
    releaser.join();
    EXPECT_NO_THROW(worker.Wait());

    worker.Run([] { throw std::runtime_error("the second job failed"); });
    bool thirdRan = false;
    try {
        worker.Run([&] { thirdRan = true; });
        ADD_FAILURE() << "the job after a failed one was taken";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "the second job failed");
    }
    worker.Wait();
    EXPECT_FALSE(thirdRan);
}

}  // namespace
