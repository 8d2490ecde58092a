#pragma once

#include <atomic>

// How whoever started an update run stops it: up to the moment it begins replacing the installed files, and
// not after, so that a run is either stopped with the installation untouched or finished.
class StopSwitch {
public:
    // Asks the run to stop; false when it has begun replacing and will finish instead.
    bool RequestStop() {
        int expected = kRunning;
        return state_.compare_exchange_strong(expected, kStopping) || expected == kStopping;
    }
    bool StopRequested() const { return state_ == kStopping; }
    // For the run: passes the point after which it cannot stop; false when it was asked to stop first.
    bool BeginReplacing() {
        int expected = kRunning;
        return state_.compare_exchange_strong(expected, kReplacing);
    }

private:
    enum State { kRunning, kStopping, kReplacing };
    std::atomic<int> state_{kRunning};
};
