#pragma once

#include <windows.h>

#include <exception>
#include <string>

// An error the user reads: the application object shows its message in the error box.
class AppError : public std::exception {
public:
    explicit AppError(std::wstring message, DWORD systemCode = ERROR_SUCCESS)
        : message_(std::move(message)), systemCode_(systemCode) {}

    const std::wstring& Message() const { return message_; }
    // The Win32 error behind the message, ERROR_SUCCESS when there is none.
    DWORD SystemCode() const { return systemCode_; }
    const char* what() const noexcept override { return "AppError"; }

private:
    std::wstring message_;
    DWORD systemCode_;
};
