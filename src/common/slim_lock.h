#pragma once

#include <windows.h>

// A lock and the condition its waiters wait for, of the system's slim kind: under Wine they wait without a round
// trip to its server, which the C runtime's threads library makes for every wait. The one vocabulary of the run's
// threads.
class SlimLock {
public:
    SlimLock() = default;
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    // The lock held for a scope.
    class Held {
    public:
        explicit Held(SlimLock& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_.lock_); }
        ~Held() { ReleaseSRWLockExclusive(&lock_.lock_); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        // Lets the lock go until the condition is told of a change, then holds it again.
        void Wait() { SleepConditionVariableSRW(&lock_.changed_, &lock_.lock_, INFINITE, 0); }
        // Wakes every waiter, who runs once this scope lets the lock go.
        void Changed() { WakeAllConditionVariable(&lock_.changed_); }

    private:
        SlimLock& lock_;
    };

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
};
