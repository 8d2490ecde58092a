#pragma once

#include "common/app_error.h"

// The update core's errors, one type for each outcome that its callers tell apart; update/messages.h builds them
// with their texts.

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

// The program carries an update file as patches, and the installed file is none of the versions they are made
// against, nor the update's own: the update is for another version. Nothing was changed.
class EPatchBaseMissing : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};

// The update failed part way and could not be undone either: files of the run are left beside the installed ones,
// and the next run's repair gives the installation its old content back.
class ERollbackIncomplete : public EUpdateError {
public:
    using EUpdateError::EUpdateError;
};
