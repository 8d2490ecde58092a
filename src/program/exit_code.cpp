#include "program/exit_code.h"

DWORD ExitCodeFor(const AppError& error) {
    if (dynamic_cast<const ERegistryException*>(&error)) return kExitPathUnusable;
    if (dynamic_cast<const ENotInstalled*>(&error)) return kExitNotInstalled;
    if (dynamic_cast<const EInstallationBusy*>(&error)) return kExitBusy;
    if (dynamic_cast<const EUpdateDamaged*>(&error)) return kExitDamaged;
    // Where the update folder cannot be read, the system's own reason says more than "missing".
    if (dynamic_cast<const EUpdateFileMissing*>(&error) && error.SystemCode() == ERROR_SUCCESS)
        return kExitUpdateFileMissing;
    return error.SystemCode() != ERROR_SUCCESS ? error.SystemCode() : kExitFailed;
}
