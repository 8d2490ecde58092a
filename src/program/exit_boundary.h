#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "program/update_log.h"

// Where every exception that escapes the program ends, at every way out: the exit code FailureOf gives it (a known
// error keeps its code, running out of memory is 8, anything else 1603), after a line in the log, once the command
// line has named it, and the error box, once the program is to show its window. Neither changes the code, whatever
// it meets.
class ExitBoundary {
public:
    // The log the command line names, which the boundary keeps for the program's whole run.
    const UpdateLog& OpenLog(std::wstring file) { return log_.emplace(std::move(file)); }
    // How a failure is shown from now on.
    void ShowWith(std::function<void(const std::wstring& message)> show) { show_ = std::move(show); }

    // Runs program, and returns its exit code, or that of whatever it throws.
    template <typename Program>
    DWORD Run(Program&& program) noexcept {
        try {
            return program();
        } catch (...) {
            return Failed(std::current_exception());
        }
    }

private:
    DWORD Failed(std::exception_ptr error) noexcept;

    std::optional<UpdateLog> log_;
    std::function<void(const std::wstring&)> show_;
};
