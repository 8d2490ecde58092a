#include "update/installation_lock.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "update/messages.h"
#include "update/source_folder.h"

namespace {

// How soon a wait for another run notices that it was asked to stop.
constexpr DWORD kStopCheckMs = 50;

// The folder as the file system compares it: full, without trailing separators, in upper case.
std::wstring ComparableFolder(const std::wstring& folder) {
    const std::wstring full = FullFolderPath(folder);
    // File names compare by an invariant upper case, not by the user's locale.
    const int upperLength = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(),
                                          static_cast<int>(full.size()), nullptr, 0, nullptr, nullptr, 0);
    std::wstring upper(upperLength, L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(), static_cast<int>(full.size()), upper.data(),
                  upperLength, nullptr, nullptr, 0);
    return upper;
}

// A mutex name is at most MAX_PATH characters and holds no "\" after its namespace: name the folder by a hash.
uint64_t Fnv1a64(const std::wstring& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const wchar_t c : text) {
        hash = (hash ^ static_cast<uint16_t>(c)) * 0x100000001b3ull;
    }
    return hash;
}

}  // namespace

std::wstring InstallationLockName(const std::wstring& folder) {
    wchar_t hex[17];
    swprintf(hex, std::size(hex), L"%016llx", static_cast<unsigned long long>(Fnv1a64(ComparableFolder(folder))));
    // Global: runs in two users' sessions on one machine must not meet either.
    return std::wstring(L"Global\\ZERMIK-update-") + hex;
}

InstallationLock::InstallationLock(const std::wstring& folder, DWORD maxWaitMs, const UpdateSteps& steps)
    : mutex_(CreateMutexW(nullptr, FALSE, InstallationLockName(folder).c_str())) {
    if (!mutex_) throw LockUnavailable(GetLastError());
    DWORD result = WaitForSingleObject(mutex_.get(), 0);
    if (result == WAIT_TIMEOUT) {
        if (steps.waitingForAnotherRun) steps.waitingForAnotherRun();
        const ULONGLONG deadline = GetTickCount64() + maxWaitMs;
        for (ULONGLONG now = GetTickCount64(); result == WAIT_TIMEOUT && now < deadline; now = GetTickCount64()) {
            ThrowIfStopped(steps);
            result = WaitForSingleObject(mutex_.get(),
                                         static_cast<DWORD>(std::min<ULONGLONG>(kStopCheckMs, deadline - now)));
        }
    }
    switch (result) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // a killed run; what it left is cleaned up next
        return;
    case WAIT_TIMEOUT:
        throw InstallationBusy();
    default:
        throw LockUnavailable(GetLastError());
    }
}

InstallationLock::~InstallationLock() { ReleaseMutex(mutex_.get()); }
