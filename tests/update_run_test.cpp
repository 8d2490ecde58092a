#include <gtest/gtest.h>

#include <windows.h>

#include "common/app_error.h"
#include "common/handles.h"
#include "installation.h"
#include "run_error.h"
#include "update/update_run.h"

namespace {

class UpdateRunTest : public testing::Test {
protected:
    // The run's error, or nothing when it succeeded.
    std::optional<AppError> Run() {
        const CurrentDirectoryScope inSource(folders_.source);
        return ErrorOf([] { CopyUpdateFiles(); });
    }

    Installation installation_;
    const Folders& folders_ = installation_.folders();
};

TEST_F(UpdateRunTest, ReplacesBothFilesKeepingTheirTimes) {
    const std::wstring source = folders_.source + L"\\SCR.ifx";
    FILETIME released{};
    {
        const UniqueFile file(
            CreateFileW(source.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SYSTEMTIME day = {2020, 4, 0, 1, 9, 30, 0, 0};
        ASSERT_TRUE(SystemTimeToFileTime(&day, &released));
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &released));
    }

    const auto error = Run();

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
    WIN32_FILE_ATTRIBUTE_DATA installed{};
    ASSERT_TRUE(GetFileAttributesExW((folders_.install + L"\\SCR.ifx").c_str(), GetFileExInfoStandard, &installed));
    EXPECT_EQ(CompareFileTime(&installed.ftLastWriteTime, &released), 0);
}

TEST_F(UpdateRunTest, CreatesMissingTargets) {
    for (const auto& [name, content] : kOldInstallation)
        ASSERT_TRUE(DeleteFileW((folders_.install + L"\\" + name).c_str()));

    ASSERT_FALSE(Run());
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

TEST_F(UpdateRunTest, AcceptsTrailingSeparatorInPath) {
    ProductKey::SetPath(folders_.install + L"\\");

    ASSERT_FALSE(Run());
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

// An elevated program does not see the drives the user mapped: the message must say more than "not found".
// Here the current directory's parent folder is renamed away under the run.
TEST_F(UpdateRunTest, SaysWhyTheSourceFolderCannotBeSeen) {
    const std::wstring parent = folders_.source + L"\\ドライブ";
    const std::wstring current = parent + L"\\アップデート";
    ASSERT_TRUE(CreateDirectoryW(parent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
    std::optional<AppError> error;
    {
        const CurrentDirectoryScope inCurrent(current);
        ASSERT_TRUE(MoveFileExW(parent.c_str(), (parent + L"2").c_str(), 0)) << GetLastError();
        error = ErrorOf([] { CopyUpdateFiles(); });
    }

    ASSERT_TRUE(error) << "the run reported success";
    EXPECT_EQ(error->Message(), L"'SCR.ifx' が見つかりません\nパスが見つかりません。");
    EXPECT_EQ(error->ExitCode(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FolderContents(folders_.install), kOldInstallation);
}

// What a run stopped part way (killed, or the power lost) leaves in the installation folder, and what the next
// run leaves there, though it fails at once for want of update files.
struct InterruptedRunCase {
    const char* name;
    Contents left;
    Contents repaired;
};

void PrintTo(const InterruptedRunCase& c, std::ostream* out) { *out << c.name; }

const std::string kOldScr = kOldInstallation.at(L"SCR.ifx");
const std::string kOldMsg = kOldInstallation.at(L"MSG.dat");
const std::string kNewScr = kNewInstallation.at(L"SCR.ifx");
const std::string kNewMsg = kNewInstallation.at(L"MSG.dat");

const InterruptedRunCase kInterruptedRuns[] = {
    {"WhileStaging",
     {{L"SCR.ifx", kOldScr}, {L"MSG.dat", kOldMsg}, {L"SCR.ifx.~new", kNewScr}, {L"MSG.dat.~new", "to"}},
     kOldInstallation},
    {"AfterTheFirstReplaced",
     {{L"SCR.ifx", kNewScr}, {L"SCR.ifx.~old", kOldScr}, {L"MSG.dat", kOldMsg}, {L"MSG.dat.~new", kNewMsg}},
     kOldInstallation},
    {"AfterTheSecondKept",
     {{L"SCR.ifx", kNewScr},
      {L"SCR.ifx.~old", kOldScr},
      {L"MSG.dat", kOldMsg},
      {L"MSG.dat.~old", kOldMsg},
      {L"MSG.dat.~new", kNewMsg}},
     kOldInstallation},
    // Without hard links the installed file is moved aside before the new one takes its name.
    {"WhileTheFirstWasMovedAside",
     {{L"SCR.ifx.~old", kOldScr}, {L"SCR.ifx.~new", kNewScr}, {L"MSG.dat", kOldMsg}, {L"MSG.dat.~new", kNewMsg}},
     kOldInstallation},
    {"AfterTheFirstAdded",
     {{L"SCR.ifx", kNewScr}, {L"SCR.ifx.~add", ""}, {L"MSG.dat", kOldMsg}, {L"MSG.dat.~new", kNewMsg}},
     {{L"MSG.dat", kOldMsg}}},
    {"AfterBothReplaced",
     {{L"SCR.ifx", kNewScr}, {L"SCR.ifx.~old", kOldScr}, {L"MSG.dat", kNewMsg}, {L"MSG.dat.~old", kOldMsg}},
     kNewInstallation},
    {"WhileRemovingTheOldContent",
     {{L"SCR.ifx", kNewScr}, {L"MSG.dat", kNewMsg}, {L"MSG.dat.~old", kOldMsg}},
     kNewInstallation},
    // What a repair leaves when it is itself stopped part way: the next one must finish it the same way.
    {"RepairStoppedAfterPuttingBackTheFirst",
     {{L"SCR.ifx", kOldScr}, {L"MSG.dat", kOldMsg}, {L"MSG.dat.~old", kOldMsg}, {L"MSG.dat.~new", kNewMsg}},
     kOldInstallation},
    {"RepairStoppedAfterTakingAwayAnAddedFile",
     {{L"SCR.ifx.~add", ""}, {L"MSG.dat", kOldMsg}, {L"MSG.dat.~new", kNewMsg}},
     {{L"MSG.dat", kOldMsg}}},
    {"RepairStoppedBeforeRemovingTheStagedFiles",
     {{L"SCR.ifx", kOldScr}, {L"MSG.dat", kOldMsg}, {L"MSG.dat.~new", kNewMsg}},
     kOldInstallation},
};

class InterruptedRun : public UpdateRunTest, public testing::WithParamInterface<InterruptedRunCase> {};

TEST_P(InterruptedRun, NextRunLeavesBothOldOrBothNewWhateverItsOutcome) {
    const InterruptedRunCase& c = GetParam();
    for (const auto& [name, content] : FolderContents(folders_.install))
        DeleteFileW((folders_.install + L"\\" + name).c_str());
    for (const auto& [name, content] : c.left) WriteWholeFile(folders_.install + L"\\" + name, content);
    for (const auto& [name, content] : kNewInstallation) DeleteFileW((folders_.source + L"\\" + name).c_str());

    const auto error = Run();

    ASSERT_TRUE(error) << "the run reported success without update files";
    EXPECT_EQ(error->Message(), L"'SCR.ifx' が見つかりません");
    EXPECT_EQ(FolderContents(folders_.install), c.repaired);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedRun, testing::ValuesIn(kInterruptedRuns),
                         [](const testing::TestParamInfo<InterruptedRunCase>& info) { return info.param.name; });

struct FailureCase {
    const char* name;
    UniqueFile (*arrange)(const Folders&);  // returns a file it keeps open during the run, if any
    std::wstring message;                   // the first line
    DWORD systemCode;                       // the cause told on the second line; none when ERROR_SUCCESS
    const wchar_t* absent = nullptr;        // an installed file that arrange removed: the run must not add it
    DWORD kindCode = 0;                     // the exit code where there is no cause: that of the failure's kind
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailureCases[] = {
    {"NotInstalled",
     [](const Folders&) {
         ProductKey::Remove();
         return UniqueFile();
     },
     L"インストール先が見つかりません", ERROR_SUCCESS, nullptr, 1605},
    {"PathOfWrongType",
     [](const Folders&) {
         ProductKey::SetPath(REG_DWORD, {1, 0, 0, 0});
         return UniqueFile();
     },
     L"'Path' のデータ型が不正です", ERROR_SUCCESS, nullptr, 1610},
    {"FirstSourceMissing",
     [](const Folders& f) {
         EXPECT_TRUE(DeleteFileW((f.source + L"\\SCR.ifx").c_str()));
         return UniqueFile();
     },
     L"'SCR.ifx' が見つかりません", ERROR_SUCCESS, nullptr, 2},
    {"SecondSourceMissing",
     [](const Folders& f) {
         EXPECT_TRUE(DeleteFileW((f.source + L"\\MSG.dat").c_str()));
         return UniqueFile();
     },
     L"'MSG.dat' が見つかりません", ERROR_SUCCESS, nullptr, 2},
    {"TargetFolderMissing",
     [](const Folders& f) {
         ProductKey::SetPath(f.install + L"\\消えたフォルダ");
         return UniqueFile();
     },
     L"'SCR.ifx' のコピーに失敗しました", ERROR_PATH_NOT_FOUND},
    {"FirstTargetReadOnly",
     [](const Folders& f) {
         SetReadOnly(f.install + L"\\SCR.ifx");
         return UniqueFile();
     },
     L"'SCR.ifx' のコピーに失敗しました", ERROR_ACCESS_DENIED},
    {"FirstTargetHeldOpen", [](const Folders& f) { return HoldExclusively(f.install + L"\\SCR.ifx"); },
     L"'SCR.ifx' のコピーに失敗しました", ERROR_SHARING_VIOLATION},
    // The first file is staged by then, and must not stay behind.
    {"SecondSourceUnreadable", [](const Folders& f) { return HoldExclusively(f.source + L"\\MSG.dat"); },
     L"'MSG.dat' のコピーに失敗しました", ERROR_SHARING_VIOLATION},
    // The first target is already replaced by then, and must be put back.
    {"SecondTargetReadOnly",
     [](const Folders& f) {
         SetReadOnly(f.install + L"\\MSG.dat");
         return UniqueFile();
     },
     L"'MSG.dat' のコピーに失敗しました", ERROR_ACCESS_DENIED},
    // The first target is added by then, and must be taken away again.
    {"FirstTargetAbsentAndSecondReadOnly",
     [](const Folders& f) {
         EXPECT_TRUE(DeleteFileW((f.install + L"\\SCR.ifx").c_str()));
         SetReadOnly(f.install + L"\\MSG.dat");
         return UniqueFile();
     },
     L"'MSG.dat' のコピーに失敗しました", ERROR_ACCESS_DENIED, L"SCR.ifx"},
};

class UpdateRunFailure : public UpdateRunTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateRunFailure, LeavesTheInstallationAsItWas) {
    const FailureCase& c = GetParam();
    const std::wstring driveRootFile = folders_.source.substr(0, 3) + L"SCR.ifx";
    ASSERT_EQ(GetFileAttributesW(driveRootFile.c_str()), INVALID_FILE_ATTRIBUTES);

    std::optional<AppError> error;
    {
        const UniqueFile held = c.arrange(folders_);
        error = Run();
    }

    ASSERT_TRUE(error) << "the run reported success";
    const std::wstring expected =
        c.systemCode == ERROR_SUCCESS ? c.message : c.message + L"\n" + SystemReason(c.systemCode);
    EXPECT_EQ(error->Message(), expected);
    EXPECT_EQ(error->ExitCode(), c.systemCode == ERROR_SUCCESS ? c.kindCode : c.systemCode);
    Contents unchanged = kOldInstallation;
    if (c.absent) unchanged.erase(c.absent);
    EXPECT_EQ(FolderContents(folders_.install), unchanged);
    for (const auto& [name, content] : FolderContents(folders_.source)) {
        EXPECT_EQ(kNewInstallation.count(name), 1u) << "stray file in the source folder";
    }
    EXPECT_EQ(GetFileAttributesW(driveRootFile.c_str()), INVALID_FILE_ATTRIBUTES) << "wrote into the drive's root";
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRunFailure, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
