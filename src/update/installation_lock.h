#pragma once

#include <windows.h>

#include <string>

#include "common/handles.h"
#include "update/held_folder.h"
#include "update/update_steps.h"

// Holds the installation's lock, so that two update runs on one installation never meet: a file of its own in
// the held folder (kLockFileName), open to nobody else and removed as its handle closes, so that a run that was
// killed leaves it free. Only someone who may write the installation folder can hold it, never another user by
// a name of a system-wide object. Waits up to maxWait for a run that holds it, saying so to steps, and stops
// waiting when steps' switch is pressed. Throws EInstallationBusy when the wait runs out, EUpdateStopped when
// stopped, and, when the folder takes no file (a read-only drive, say), the failed copy of firstFile with the
// system's reason.
class InstallationLock {
public:
    InstallationLock(const HeldFolder& folder, const std::wstring& firstFile, DWORD maxWaitMs,
                     const UpdateSteps& steps = {});

private:
    UniqueFile file_;
};
