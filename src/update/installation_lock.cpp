#include "update/installation_lock.h"

#include "update/messages.h"
#include "update/side_files.h"

namespace {

// How soon a wait for another run notices that it was asked to stop.
constexpr DWORD kStopCheckMs = 50;

}  // namespace

InstallationLock::InstallationLock(const HeldFolder& folder, const std::wstring& firstFile, DWORD maxWaitMs,
                                   const UpdateSteps& steps) {
    const ULONGLONG deadline = GetTickCount64() + maxWaitMs;
    for (bool told = false;; Sleep(kStopCheckMs)) {
        // Delete access shared with nobody: a second run's open of the same file is refused.
        DWORD error = ERROR_SUCCESS;
        file_ =
            folder.Open(kLockFileName, DELETE, 0, FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, error);
        if (error == ERROR_SUCCESS) return;
        if (error != ERROR_SHARING_VIOLATION) throw FileFailure(firstFile, error);
        if (!told && steps.waitingForAnotherRun) steps.waitingForAnotherRun();
        told = true;
        ThrowIfStopped(steps);
        if (GetTickCount64() >= deadline) throw InstallationBusy();
    }
}
