#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <thread>

#include "common/handles.h"
#include "installation.h"
#include "scratch_folder.h"
#include "update/held_folder.h"
#include "update/installation_lock.h"
#include "update/side_files.h"
#include "update/update_errors.h"

namespace {

TEST(InstallationLock, GivesUpWithAClearErrorWhileAnotherRunHoldsIt) {
    const ScratchFolder install;
    const UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread otherRun([&] {
        const HeldFolder folder(install.Path());
        const InstallationLock lock(folder, L"SCR.ifx", 1000);
        SetEvent(held.get());
        WaitForSingleObject(release.get(), INFINITE);
    });
    ASSERT_EQ(WaitForSingleObject(held.get(), 10000), WAIT_OBJECT_0);

    const ULONGLONG start = GetTickCount64();
    try {
        const HeldFolder folder(install.Path() + L"\\");
        const InstallationLock lock(folder, L"SCR.ifx", 300);
        ADD_FAILURE() << "took the lock that another run holds";
    } catch (const EInstallationBusy& e) {  // deployment tools read this one as "retry later"
        EXPECT_EQ(e.Message(), L"別のアップデートが実行中のため、アップデートできませんでした");
        EXPECT_EQ(e.ExitCode(), static_cast<DWORD>(ERROR_INSTALL_ALREADY_RUNNING));
    }
    // The system's tick moves in steps of up to 16 ms.
    EXPECT_GE(GetTickCount64() - start, 300u - 16u) << "gave up before its wait was over";
    SetEvent(release.get());
    otherRun.join();
    EXPECT_EQ(FolderContents(install.Path()), Contents()) << "a lock outlived its run";
}

// The name of the system-wide mutex that earlier releases locked an installation with, which any user could
// compute and hold first: FNV-1a of the folder, full and in upper case.
std::wstring EarlierLockName(const std::wstring& folder) {
    std::wstring upper(folder.size(), L'\0');
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, folder.c_str(), static_cast<int>(folder.size()), upper.data(),
                  static_cast<int>(upper.size()), nullptr, nullptr, 0);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const wchar_t c : upper) hash = (hash ^ static_cast<uint16_t>(c)) * 0x100000001b3ull;
    wchar_t hex[17];
    swprintf(hex, std::size(hex), L"%016llx", static_cast<unsigned long long>(hash));
    return std::wstring(L"Global\\ZERMIK-update-") + hex;
}

// Neither what a killed run or a power cut leaves (a lock file that nobody holds) nor a mutex of the name earlier
// releases used, held by another program, keeps a run out. A lock name planted as a second name of someone else's
// file is taken as itself: only that name goes, the file stays as it was.
TEST(InstallationLock, IsHeldByNoLeftoverAndNoOtherProgramsObject) {
    const ScratchFolder install;
    const ScratchFolder elsewhere;
    const std::wstring othersFile = elsewhere.Path() + L"\\others.dll";
    WriteWholeFile(othersFile, "someone else's");
    ASSERT_TRUE(CreateHardLinkW((install.Path() + L"\\" + kLockFileName).c_str(), othersFile.c_str(), nullptr))
        << GetLastError();
    const UniqueKernelHandle squatted(CreateMutexW(nullptr, TRUE, EarlierLockName(install.Path()).c_str()));
    ASSERT_TRUE(squatted) << GetLastError();

    const HeldFolder folder(install.Path());
    ASSERT_EQ(folder.Error(), static_cast<DWORD>(ERROR_SUCCESS));
    {
        const InstallationLock lock(folder, L"SCR.ifx", 0);
        EXPECT_FALSE(HoldInstallationLock(install.Path())) << "another run could take the lock held";
    }
    EXPECT_EQ(FolderContents(install.Path()), Contents()) << "the lock file stayed";
    EXPECT_EQ(FolderContents(elsewhere.Path()), (Contents{{L"others.dll", "someone else's"}}));
}

}  // namespace
