#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "common/app_error.h"

// How a run that failed ends: its exit code, and the message that the error box and the log show.
struct Failure {
    DWORD exitCode;
    std::wstring message;
};

Failure FailureOf(const AppError& error);
// Whatever a run threw, as every way out of the program reports it: the program's own errors with their message and
// code, running out of memory as 8, anything else as 1603 with the exception's own text.
Failure FailureOf(std::exception_ptr error);
