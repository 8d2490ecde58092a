#pragma once

#include <windows.h>

#include <string>

#include "program/exit_code.h"
#include "update/update_steps.h"

// The log that /log names: one line per step, with the local date and time, appended in UTF-8. A log that
// cannot be written is left unwritten: it never changes what the update does. Without a file it writes nothing.
class UpdateLog {
public:
    explicit UpdateLog(std::wstring file) : file_(std::move(file)) {}

    void Started(const std::wstring& commandLine) const;
    // Whether Windows' RedirectionGuard guards the run.
    void RedirectionGuard(bool on) const;
    // The installation and source folders and each file replaced, as the run reaches them.
    UpdateSteps Steps() const;
    void Succeeded() const;
    // The outcome of /verify: whether the installed files are those the program carries.
    void Verified(bool same) const;
    // A run that failed: its exit code, and its message as the error box shows it, on the one line.
    void Failed(const Failure& failure) const;

private:
    void Write(const std::wstring& line) const;

    std::wstring file_;
};
