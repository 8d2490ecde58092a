#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "update/messages.h"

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

// What an update run tells of its steps as it goes (for a log, for a window), and how it may be stopped;
// each may be left empty.
struct UpdateSteps {
    std::function<void(const std::wstring& folder)> installationFolder;
    std::function<void(const std::wstring& folder)> sourceFolder;
    std::function<void()> waitingForAnotherRun;
    // what an interrupted run had left: undone says its update was undone, else only its own files went
    std::function<void(bool undone)> interruptedRunRepaired;
    // after each part of the run's work: of the installed files read for their version, then of the new files
    std::function<void(uint64_t doneBytes, uint64_t totalBytes)> progress;
    std::function<void(const std::wstring& name, uint64_t bytes)> fileReplaced;  // once the update is installed
    std::function<void(const std::wstring& name)> alreadyInstalled;  // a file the update leaves: it holds it already
    StopSwitch* stopSwitch = nullptr;
};

// How far a run is, as its steps hear it: the bytes of installed files it read to tell their version and of new
// files it wrote, against all it has to read and write.
struct RunProgress {
    const UpdateSteps& steps;
    uint64_t done = 0;
    uint64_t total = 0;

    void Add(uint64_t bytes) {
        done += bytes;
        if (steps.progress) steps.progress(done, total);
    }
};

// Throws EUpdateStopped when the run was asked to stop.
inline void ThrowIfStopped(const UpdateSteps& steps) {
    if (steps.stopSwitch && steps.stopSwitch->StopRequested()) throw UpdateStopped();
}
