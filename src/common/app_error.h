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

// The installation directory could not be read from the registry.
class ERegistryException : public AppError {
public:
    using AppError::AppError;
};

// The update files could not be installed; nothing was changed.
class EUpdateError : public AppError {
public:
    using AppError::AppError;
};

// The product is not installed: its key, or its "Path", is missing or empty.
class ENotInstalled : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};

// An update file is not in the folder the update is taken from, or cannot be seen there.
class EUpdateFileMissing : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};

// Another update run kept the installation busy for the whole wait.
class EInstallationBusy : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};

// The one who started the run stopped it before it began replacing: nothing was changed.
class EUpdateStopped : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};

// An update file carried in the program does not match the program's table of them, or the program was cut
// short: the download is damaged. Nothing was changed.
class EUpdateDamaged : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
