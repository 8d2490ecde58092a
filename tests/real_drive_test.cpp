#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "build_folder.h"
#include "common/app_error.h"
#include "common/handles.h"
#include "installation.h"
#include "replacement_process.h"
#include "run_error.h"
#include "test_kit.h"
#include "update/carried_update.h"
#include "update/update_run.h"

namespace {

void ExpectMounted(const std::wstring& kind) {
    ASSERT_NE(GetFileAttributesW((DriveFolder(kind) + L"\\drive").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the " << testing::PrintToString(kind)
        << " drive is not mounted: the OnRealDrives.Mount test mounts it (it needs root and /dev/fuse)";
}

// The run as the Update button starts it, from the given current directory; its error, or nothing.
std::optional<AppError> RunFrom(const std::wstring& currentDirectory) {
    const CurrentDirectoryScope inSource(currentDirectory);
    return ErrorOf([] { CopyUpdateFiles(); });
}

// The product installed on a FAT32, exFAT or NTFS drive. FAT32 and exFAT refuse hard links.
class FileSystem : public testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        ExpectMounted(GetParam());
        if (HasFatalFailure()) return;
        installation_.emplace(DriveFolder(GetParam()));
    }

    std::optional<Installation> installation_;
};

TEST_P(FileSystem, InstallsBothFiles) {
    const auto error = RunFrom(installation_->folders().source);

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(FolderContents(installation_->folders().install), kNewInstallation);
}

// The first file is replaced by then, and must be put back.
TEST_P(FileSystem, FailureOnTheSecondFileLeavesBothOld) {
    const std::wstring second = installation_->folders().install + L"\\MSG.dat";
    std::optional<AppError> error;
    {
        const UniqueFile held = HoldExclusively(second);
        ASSERT_TRUE(held);
        error = RunFrom(installation_->folders().source);
    }

    ASSERT_TRUE(error) << "the run reported success";
    EXPECT_EQ(error->Message(), CopyFailure(L"MSG.dat", ERROR_SHARING_VIOLATION));
    EXPECT_EQ(FolderContents(installation_->folders().install), kOldInstallation);
}

// A run stopped between its two replacements; the next start has no update files and fails, but first puts the
// installation back as it was.
TEST_P(FileSystem, NextRunUndoesAnInterruptedOne) {
    const std::wstring eventName = L"Local\\updater-drive-test-" + std::to_wstring(GetCurrentProcessId());
    const UniqueKernelHandle started(CreateEventW(nullptr, FALSE, FALSE, eventName.c_str()));
    const UniqueKernelHandle between(CreateEventW(nullptr, FALSE, FALSE, (eventName + L"-between").c_str()));
    ASSERT_TRUE(started && between);
    {
        const ReplacementProcess run(installation_->folders(), eventName, eventName + L"-between");
        ASSERT_EQ(WaitForSingleObject(between.get(), 60000), WAIT_OBJECT_0);
        run.Kill();
    }
    ASSERT_NE(FolderContents(installation_->folders().install), kOldInstallation) << "the run was not stopped part way";
    const ScratchFolder noUpdateFiles;

    const auto error = RunFrom(noUpdateFiles.Path());

    ASSERT_TRUE(error) << "the run reported success without update files";
    EXPECT_EQ(error->Message(), L"'SCR.ifx' が見つかりません");
    EXPECT_EQ(FolderContents(installation_->folders().install), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(OnRealDrives, FileSystem, testing::Values(L"fat32", L"exfat", L"ntfs"),
                         [](const testing::TestParamInfo<const wchar_t*>& info) {
                             const std::wstring kind = info.param;
                             return std::string(kind.begin(), kind.end());  // ASCII
                         });

// Drives that refuse the update, from a folder or from a kit: the message names the file and the system's reason,
// and the installation is left byte for byte as it was.
struct RefusingDriveCase {
    const char* name;
    const wchar_t* kind;
    bool fromKit;
    const wchar_t* failingFile;
    DWORD systemCode;
};

void PrintTo(const RefusingDriveCase& c, std::ostream* out) { *out << c.name; }

const RefusingDriveCase kRefusingDrives[] = {
    // 1 MiB of room: the first new file fits, the second does not.
    {"Full", L"full", false, L"MSG.dat", ERROR_DISK_FULL},
    {"FullFromAKit", L"full", true, L"MSG.dat", ERROR_DISK_FULL},
    // Holds its installation in readonly\install (tests/drives.sh).
    {"ReadOnly", L"readonly", false, L"SCR.ifx", ERROR_ACCESS_DENIED},
};

class RefusingDrive : public testing::TestWithParam<RefusingDriveCase> {};

TEST_P(RefusingDrive, LeavesTheInstallationAsItWas) {
    const RefusingDriveCase& c = GetParam();
    ExpectMounted(c.kind);
    if (HasFatalFailure()) return;
    const bool readOnly = c.kind == std::wstring(L"readonly");
    Installation installation(readOnly ? std::wstring() : DriveFolder(c.kind));
    const std::wstring install = readOnly ? DriveFolder(c.kind) + L"\\install" : installation.folders().install;
    ProductKey::SetPath(install);
    const std::string largeMsg(2 * 1024 * 1024, 'n');
    WriteWholeFile(installation.folders().source + L"\\MSG.dat", largeMsg);
    const Contents before = FolderContents(install);

    std::optional<AppError> error;
    if (c.fromKit) {
        const ScratchFolder download;
        const std::wstring kit = download.Path() + L"\\update-kit.exe";
        KitCarrying("kit SCR", largeMsg).WriteTo(kit);
        error = ErrorOf([&] { InstallUpdate(CarriedSourceOf(kit).value(), install + L"\\"); });
    } else {
        error = RunFrom(installation.folders().source);
    }

    ASSERT_TRUE(error) << "the run reported success";
    EXPECT_EQ(error->Message(), CopyFailure(c.failingFile, c.systemCode));
    EXPECT_EQ(error->ExitCode(), c.systemCode);
    EXPECT_EQ(FolderContents(install), before);
}

INSTANTIATE_TEST_SUITE_P(OnRealDrives, RefusingDrive, testing::ValuesIn(kRefusingDrives),
                         [](const testing::TestParamInfo<RefusingDriveCase>& info) { return info.param.name; });

// A table that says SCR.ifx holds 1000 bytes, over a frame that decodes to 4 MiB, on a drive with 1 MiB of room:
// never more than the table's size is written, so the kit is damaged, and the drive never fills.
TEST(OnRealDrivesFull, NeverTakesMoreOfAFileThanItsTableSays) {
    ExpectMounted(L"full");
    if (HasFatalFailure()) return;
    const Installation installation(DriveFolder(L"full"));
    const std::wstring install = installation.folders().install;
    const Contents before = FolderContents(install);
    const ScratchFolder download;
    const std::wstring kit = download.Path() + L"\\update-kit.exe";
    TestKit lying = ZstandardKitCarrying(std::string(4 * 1024 * 1024, 's'), "kit MSG");
    lying.entries[0].installedSize = 1000;
    lying.WriteTo(kit);

    const auto error = ErrorOf([&] { InstallUpdate(CarriedSourceOf(kit).value(), install + L"\\"); });

    ASSERT_TRUE(error) << "the run reported success";
    EXPECT_EQ(error->ExitCode(), static_cast<DWORD>(ERROR_FILE_CORRUPT)) << testing::PrintToString(error->Message());
    EXPECT_TRUE(error->Message().starts_with(L"'SCR.ifx' が壊れています\n"))
        << testing::PrintToString(error->Message());
    EXPECT_EQ(FolderContents(install), before);
}

}  // namespace
