#pragma once

#include <windows.h>

#include <string>

#include "common/handles.h"
#include "update/update_steps.h"

// The name of the system-wide mutex that stands for one installation folder: the same for every
// spelling of the folder that differs only in letter case or a trailing separator.
std::wstring InstallationLockName(const std::wstring& folder);

// Holds the installation folder's mutex, so that two update runs on one installation never meet.
// Waits up to maxWait for a run that holds it, saying so to steps, and stops waiting when steps' switch is
// pressed; a run that was killed leaves it free. Throws EInstallationBusy when the wait runs out,
// EUpdateStopped when stopped, EUpdateError when the mutex cannot be had.
class InstallationLock {
public:
    InstallationLock(const std::wstring& folder, DWORD maxWaitMs, const UpdateSteps& steps = {});
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;
    ~InstallationLock();

private:
    UniqueKernelHandle mutex_;
};
