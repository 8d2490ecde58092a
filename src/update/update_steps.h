#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "update/stop_switch.h"

// What an update run tells of its steps as it goes (for a log, for a window), and how it may be stopped;
// each may be left empty.
struct UpdateSteps {
    std::function<void(const std::wstring& folder)> installationFolder;
    std::function<void(const std::wstring& folder)> sourceFolder;
    std::function<void()> waitingForAnotherRun;
    // what an interrupted run had left: undone says its update was undone, else only its own files went
    std::function<void(bool undone)> interruptedRunRepaired;
    std::function<void(uint64_t copiedBytes, uint64_t totalBytes)> copying;      // after each part of the new files
    std::function<void(const std::wstring& name, uint64_t bytes)> fileReplaced;  // once the update is installed
    std::function<void(const std::wstring& name)> alreadyInstalled;  // a file the update leaves: it holds it already
    StopSwitch* stopSwitch = nullptr;
};

// Throws EUpdateStopped when the run was asked to stop.
void ThrowIfStopped(const UpdateSteps& steps);
