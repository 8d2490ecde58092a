#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/app_error.h"
#include "common/handles.h"
#include "installation.h"
#include "replacement_process.h"
#include "run_error.h"
#include "scratch_folder.h"
#include "test_kit.h"
#include "update/carried_update.h"
#include "update/update_errors.h"
#include "update/update_run.h"

namespace {

constexpr std::wstring_view kNames[] = {L"SCR.ifx", L"MSG.dat"};

// The run's error, or nothing when it succeeded.
std::optional<AppError> Replace(const Folders& folders, const ReplacementSeams& seams = {},
                                const UpdateSteps& steps = {}) {
    const SeamsForTest inThisRun(seams);
    return ErrorOf([&] { InstallUpdate(FolderSource(folders.source + L"\\"), folders.install + L"\\", steps); });
}

// A run that found no update files: it ends as the README says, naming the first, with 2; never with another
// failure, which would hide one of the repair.
void ExpectNoUpdateFiles(const std::optional<AppError>& error) {
    ASSERT_TRUE(error) << "a run without update files reported success";
    EXPECT_EQ(error->Message(), L"'SCR.ifx' が見つかりません");
    EXPECT_EQ(error->ExitCode(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

class StagedReplacementTest : public testing::Test {
protected:
    Installation installation_;
    const Folders& folders_ = installation_.folders();
};

// A name the run uses beside an installed file, taken by someone else: a file that appears after the repair, or a
// folder that was there before the run, which the repair must leave alone.
struct ReappearingNameCase {
    const char* name;
    const wchar_t* planted;
    bool folderBeforeTheRun;  // otherwise a file after the repair
    const wchar_t* failingFile;
    DWORD systemCode;
};

void PrintTo(const ReappearingNameCase& c, std::ostream* out) { *out << c.name; }

const ReappearingNameCase kReappearingNames[] = {
    {"Staging", L"SCR.ifx.~new", false, L"SCR.ifx", ERROR_FILE_EXISTS},
    {"Backup", L"MSG.dat.~old", false, L"MSG.dat", ERROR_ALREADY_EXISTS},
    {"StagingNameIsAFolder", L"SCR.ifx.~new", true, L"SCR.ifx", ERROR_FILE_EXISTS},
    {"BackupNameIsAFolder", L"MSG.dat.~old", true, L"MSG.dat", ERROR_ALREADY_EXISTS},
};

class ReappearingName : public StagedReplacementTest, public testing::WithParamInterface<ReappearingNameCase> {};

TEST_P(ReappearingName, IsNeitherWrittenThroughNorRemoved) {
    const ReappearingNameCase& c = GetParam();
    const std::wstring planted = folders_.install + L"\\" + c.planted;
    ReplacementSeams seams;
    if (c.folderBeforeTheRun) {
        ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr)) << GetLastError();
    } else {
        seams.afterRepair = [&] { WriteWholeFile(planted, "someone else's"); };
    }

    const auto error = Replace(folders_, seams);

    ASSERT_TRUE(error) << "the run reported success";
    EXPECT_EQ(error->Message(), CopyFailure(c.failingFile, c.systemCode));
    EXPECT_EQ(error->ExitCode(), c.systemCode);
    Contents unchanged = kOldInstallation;
    unchanged[c.planted] = c.folderBeforeTheRun ? "<folder>" : "someone else's";
    EXPECT_EQ(FolderContents(folders_.install), unchanged);
    for (const auto& [name, content] : FolderContents(folders_.source)) {
        EXPECT_EQ(kNewInstallation.count(name), 1u) << "stray file in the source folder";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReappearingName, testing::ValuesIn(kReappearingNames),
                         [](const testing::TestParamInfo<ReappearingNameCase>& info) { return info.param.name; });

// As on FAT32: the installed files are moved aside instead of linked. Both replaced, or, when the second
// cannot be, the first put back.
struct WithoutHardLinksCase {
    const char* name;
    const wchar_t* readOnly;  // an installed file made read-only first, if any
    std::wstring message;     // the run's error; none when empty
    Contents afterTheRun;
};

void PrintTo(const WithoutHardLinksCase& c, std::ostream* out) { *out << c.name; }

const WithoutHardLinksCase kWithoutHardLinks[] = {
    {"ReplacesBoth", nullptr, L"", kNewInstallation},
    {"PutsTheFirstBackWhenTheSecondFails", L"MSG.dat", CopyFailure(L"MSG.dat", ERROR_ACCESS_DENIED), kOldInstallation},
};

class WithoutHardLinks : public StagedReplacementTest, public testing::WithParamInterface<WithoutHardLinksCase> {};

TEST_P(WithoutHardLinks, LeavesBothOldOrBothNew) {
    const WithoutHardLinksCase& c = GetParam();
    ReplacementSeams fat;
    fat.hardLinksUnsupported = true;
    if (c.readOnly) SetReadOnly(folders_.install + L"\\" + c.readOnly);

    const auto error = Replace(folders_, fat);

    EXPECT_EQ(error ? error->Message() : L"", c.message);
    EXPECT_EQ(FolderContents(folders_.install), c.afterTheRun);
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutHardLinks, testing::ValuesIn(kWithoutHardLinks),
                         [](const testing::TestParamInfo<WithoutHardLinksCase>& info) { return info.param.name; });

// Without hard links, a drive that refuses to rename the new file into place after the installed one was moved
// aside: the installed file is put back. Where the drive refuses that too, its old content stays under the
// backup name, never deleted, the run says that it could not undo the update (not that nothing changed), and the
// next run puts it back.
struct RefusedRenameCase {
    const char* name;
    bool refuseRenameBack;
    Contents afterTheRun;
    std::wstring message;
    DWORD systemCode;
};

void PrintTo(const RefusedRenameCase& c, std::ostream* out) { *out << c.name; }

const RefusedRenameCase kRefusedRenames[] = {
    {"IntoPlace", false, kOldInstallation, CopyFailure(L"SCR.ifx", ERROR_ACCESS_DENIED), ERROR_ACCESS_DENIED},
    {"IntoPlaceAndBack",
     true,
     {{L"SCR.ifx.~old", kOldInstallation.at(L"SCR.ifx")},
      {L"SCR.ifx.~new", kNewInstallation.at(L"SCR.ifx")},
      {L"MSG.dat", kOldInstallation.at(L"MSG.dat")},
      {L"MSG.dat.~new", kNewInstallation.at(L"MSG.dat")}},
     L"アップデートに失敗し、元に戻せませんでした\n" + CopyFailure(L"SCR.ifx", ERROR_ACCESS_DENIED) +
         L"\nもう一度アップデートを実行すると元に戻ります",
     ERROR_INSTALL_SUSPEND},
};

class RefusedRename : public StagedReplacementTest, public testing::WithParamInterface<RefusedRenameCase> {};

TEST_P(RefusedRename, WithoutHardLinksNeverLosesTheOldContent) {
    ReplacementSeams fat;
    fat.hardLinksUnsupported = true;
    fat.renameRefused = [&](const std::wstring& from, const std::wstring& to) {
        const bool intoPlace = from.ends_with(L"SCR.ifx.~new") && to.ends_with(L"SCR.ifx");
        const bool back = from.ends_with(L"SCR.ifx.~old") && to.ends_with(L"SCR.ifx");
        return intoPlace || (back && GetParam().refuseRenameBack);
    };

    const auto error = Replace(folders_, fat);

    ASSERT_TRUE(error) << "the run reported success";
    EXPECT_EQ(error->Message(), GetParam().message);
    EXPECT_EQ(error->ExitCode(), GetParam().systemCode);
    EXPECT_EQ(FolderContents(folders_.install), GetParam().afterTheRun);

    for (const auto& [name, content] : kNewInstallation) DeleteFileW((folders_.source + L"\\" + name).c_str());
    std::vector<bool> repairs;
    UpdateSteps steps;
    steps.interruptedRunRepaired = [&](bool undone) { repairs.push_back(undone); };
    ExpectNoUpdateFiles(Replace(folders_, {}, steps));
    EXPECT_EQ(FolderContents(folders_.install), kOldInstallation) << "after the next run";
    // Only what the run could not undo is left for the next one to undo, and it says so.
    EXPECT_EQ(repairs, GetParam().refuseRenameBack ? std::vector<bool>{true} : std::vector<bool>())
        << "what the next run said it repaired";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedRename, testing::ValuesIn(kRefusedRenames),
                         [](const testing::TestParamInfo<RefusedRenameCase>& info) { return info.param.name; });

// Side files that the run did not make, planted before it: a backup that is a second name of someone else's file
// outside the installation, beside a staged file, as if a run had been stopped while replacing. The repair never
// renames it over the installed file (which keeps its own content) and removes only its name there; the file
// outside stays as it was, and the repair says it removed what was left.
TEST_F(StagedReplacementTest, APlantedBackupIsNeverRenamedOverTheInstalledFile) {
    const ScratchFolder elsewhere;
    const std::wstring othersFile = elsewhere.Path() + L"\\others.dll";
    WriteWholeFile(othersFile, "someone else's");
    ASSERT_TRUE(CreateHardLinkW((folders_.install + L"\\SCR.ifx.~old").c_str(), othersFile.c_str(), nullptr))
        << GetLastError();
    WriteWholeFile(folders_.install + L"\\SCR.ifx.~new", "planted new");
    const ScratchFolder noUpdateFiles;
    std::vector<bool> repairs;
    UpdateSteps steps;
    steps.interruptedRunRepaired = [&](bool undone) { repairs.push_back(undone); };

    ExpectNoUpdateFiles(Replace({noUpdateFiles.Path(), folders_.install}, {}, steps));

    EXPECT_EQ(FolderContents(folders_.install), kOldInstallation);
    EXPECT_EQ(ReadWholeFile(othersFile), "someone else's");
    EXPECT_EQ(repairs, std::vector<bool>{false});
}

// While a run works in the installation folder, nobody renames it away (to put another in its place): the run
// holds it, and ends with the update in the folder it opened.
TEST_F(StagedReplacementTest, TheInstallationFolderCannotBeRenamedAwayDuringTheRun) {
    const std::wstring away = folders_.install + L"-away";
    DWORD renamed = ERROR_SUCCESS;
    ReplacementSeams seams;
    seams.afterRepair = [&] {
        renamed = MoveFileExW(folders_.install.c_str(), away.c_str(), 0) ? ERROR_SUCCESS : GetLastError();
    };

    const auto error = Replace(folders_, seams);

    EXPECT_EQ(renamed, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "the folder was renamed during the run";
    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
    EXPECT_EQ(GetFileAttributesW(away.c_str()), INVALID_FILE_ATTRIBUTES);
}

// From before the first installed file changes, a reader that does not share deletion can open neither the new
// file nor the old one: nobody can keep the run from putting the installation back, which it does here when the
// No program but the run writes a staged file, the last one included (whose flushes as it grows once had a handle
// of their own, shared with any writer): each open for writing meets the run's handle, from every chunk on.
TEST_F(StagedReplacementTest, NobodyElseCanOpenAStagedFileForWriting) {
    std::set<std::wstring> refused;
    std::vector<std::wstring> written;
    UpdateSteps steps;
    steps.progress = [&](uint64_t, uint64_t) {
        for (const wchar_t* name : {L"SCR.ifx.~new", L"MSG.dat.~new"}) {
            const UniqueFile writer(CreateFileW((folders_.install + L"\\" + name).c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
            if (writer) written.push_back(name);
            if (!writer && GetLastError() == ERROR_SHARING_VIOLATION) refused.insert(name);
        }
    };

    const auto error = Replace(folders_, {}, steps);

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(written, std::vector<std::wstring>()) << "another program opened these staged files for writing";
    EXPECT_EQ(refused, (std::set<std::wstring>{L"SCR.ifx.~new", L"MSG.dat.~new"}));
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

// second file cannot be replaced.
TEST_F(StagedReplacementTest, NoReaderCanHoldAFileAgainstTheRollback) {
    std::vector<std::wstring> opened;
    ReplacementSeams seams;
    seams.betweenReplacements = [&] {
        for (const wchar_t* name : {L"SCR.ifx", L"MSG.dat"}) {
            const UniqueFile reader(CreateFileW((folders_.install + L"\\" + name).c_str(), GENERIC_READ,
                                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            if (reader || GetLastError() != ERROR_SHARING_VIOLATION) opened.push_back(name);
        }
    };
    seams.renameRefused = [](const std::wstring& from, const std::wstring& to) {
        return from == L"MSG.dat.~new" && to == L"MSG.dat";
    };

    const auto error = Replace(folders_, seams);

    EXPECT_EQ(opened, std::vector<std::wstring>()) << "a reader opened these during the commit";
    ASSERT_TRUE(error) << "the run reported success";
    EXPECT_EQ(error->Message(), CopyFailure(L"MSG.dat", ERROR_ACCESS_DENIED));
    EXPECT_EQ(FolderContents(folders_.install), kOldInstallation);
}

// Whatever ends the replacement early, not only the update's own errors: the file already replaced gets its old
// content back and nothing of the run's is left, or one file would stay new and the other old for good.
struct ForeignFailureCase {
    const char* name;
    bool hardLinksUnsupported;
    bool inSecondCommit;  // else between the two replacements
};

void PrintTo(const ForeignFailureCase& c, std::ostream* out) { *out << c.name; }

const ForeignFailureCase kForeignFailures[] = {
    {"InTheSecondCommit", false, true},
    {"InTheSecondCommitWithoutHardLinks", true, true},
    {"BetweenTheReplacements", false, false},
};

class ForeignFailure : public StagedReplacementTest, public testing::WithParamInterface<ForeignFailureCase> {};

TEST_P(ForeignFailure, LeavesBothFilesOld) {
    const ForeignFailureCase& c = GetParam();
    ReplacementSeams seams;
    seams.hardLinksUnsupported = c.hardLinksUnsupported;
    const auto fail = [] { throw std::runtime_error("not an update error"); };
    if (c.inSecondCommit) {
        seams.renameRefused = [&](const std::wstring& from, const std::wstring&) {
            if (from.ends_with(L"MSG.dat.~new")) fail();
            return false;
        };
    } else {
        seams.betweenReplacements = fail;
    }

    const SeamsForTest inThisRun(seams);
    EXPECT_THROW(InstallUpdate(FolderSource(folders_.source + L"\\"), folders_.install + L"\\"), std::runtime_error);
    EXPECT_EQ(FolderContents(folders_.install), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignFailure, testing::ValuesIn(kForeignFailures),
                         [](const testing::TestParamInfo<ForeignFailureCase>& info) { return info.param.name; });

// A drive that writes less than it was given and says so: given the rest, one that goes on writing ends with the whole
// files; one that writes nothing and calls it done fails the run naming the file, before anything is replaced.
TEST_F(StagedReplacementTest, AShortWriteIsFinishedOrFailsTheRun) {
    const struct {
        const char* drive;
        std::function<DWORD(DWORD size)> writeAtMost;
        DWORD systemCode;  // ERROR_SUCCESS: the run succeeds
    } cases[] = {
        {"writes half", [](DWORD size) { return (size + 1) / 2; }, ERROR_SUCCESS},
        {"writes nothing", [](DWORD) { return DWORD{0}; }, ERROR_WRITE_FAULT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        for (const auto& [name, content] : kOldInstallation) WriteWholeFile(folders_.install + L"\\" + name, content);
        ReplacementSeams seams;
        seams.writeAtMost = c.writeAtMost;

        const auto error = Replace(folders_, seams);

        if (c.systemCode == ERROR_SUCCESS) {
            ASSERT_FALSE(error) << testing::PrintToString(error->Message());
            EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
        } else {
            ASSERT_TRUE(error) << "a write of nothing was taken for a whole one";
            EXPECT_TRUE(error->Message().starts_with(L"'SCR.ifx' のコピーに失敗しました\n"))
                << testing::PrintToString(error->Message());
            EXPECT_EQ(error->ExitCode(), c.systemCode);
            EXPECT_EQ(FolderContents(folders_.install), kOldInstallation);
        }
    }
}

// Stopped while it copies, a run leaves the installation as it was, whichever file it was copying, and whether it
// copies from a folder or from a kit; once it replaces, it cannot be stopped.
TEST_F(StagedReplacementTest, StopsWhileCopyingButNotOnceReplacing) {
    const auto stopAfterPart = [&](const UpdateSource& source, int stopAtPart) {
        StopSwitch stopSwitch;
        UpdateSteps stopWhileCopying;
        stopWhileCopying.stopSwitch = &stopSwitch;
        int parts = 0;
        stopWhileCopying.progress = [&](uint64_t, uint64_t) {
            if (++parts == stopAtPart) {
                EXPECT_TRUE(stopSwitch.RequestStop());
            }
        };
        try {
            InstallUpdate(source, folders_.install + L"\\", stopWhileCopying);
            ADD_FAILURE() << "the run was not stopped";
        } catch (const EUpdateStopped&) {}
        EXPECT_EQ(FolderContents(folders_.install), kOldInstallation);
    };
    for (const int stopAtPart : {1, 2}) {  // each file is one part: the first, or the second once the first is whole
        SCOPED_TRACE("stopped after part " + std::to_string(stopAtPart));
        stopAfterPart(FolderSource(folders_.source + L"\\"), stopAtPart);
    }
    {
        SCOPED_TRACE("a kit, stopped after the first chunk of SCR.ifx, of several");
        const ScratchFolder download;
        const std::wstring kit = download.Path() + L"\\update-kit.exe";
        KitCarrying(std::string(1024 * 1024, 's'), "kit MSG").WriteTo(kit);
        const std::optional<UpdateSource> carried = CarriedSourceOf(kit);
        ASSERT_TRUE(carried);
        stopAfterPart(*carried, 1);
    }

    StopSwitch lateSwitch;
    UpdateSteps replacing;
    replacing.stopSwitch = &lateSwitch;
    ReplacementSeams stopBetweenReplacements;
    stopBetweenReplacements.betweenReplacements = [&] { EXPECT_FALSE(lateSwitch.RequestStop()); };
    const SeamsForTest inThisRun(stopBetweenReplacements);
    InstallUpdate(FolderSource(folders_.source + L"\\"), folders_.install + L"\\", replacing);
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

// MSG.dat is held until the run has found it in use three times, then let go: the run's retries, well within their
// budget, find it free.
TEST_F(StagedReplacementTest, WaitsForATargetInUseForAMoment) {
    UniqueFile held = HoldExclusively(folders_.install + L"\\MSG.dat");
    int foundInUse = 0;
    ReplacementSeams seams;
    seams.targetInUse = [&] {
        if (++foundInUse == 3) held = UniqueFile();
    };

    const auto error = Replace(folders_, seams);

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(foundInUse, 3) << "the run did not meet MSG.dat in use, or met it again once let go";
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

// Two runs started together on one installation: the second waits for the first, and both succeed.
TEST_F(StagedReplacementTest, TwoRunsAtOnceBothSucceed) {
    const UniqueKernelHandle firstIsIn(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle secondWaits(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> firstInside = false;
    ReplacementSeams first;
    first.afterRepair = [&] {
        firstInside = true;
        SetEvent(firstIsIn.get());
        // The first stays inside until the second has met it.
        EXPECT_EQ(WaitForSingleObject(secondWaits.get(), 30000), WAIT_OBJECT_0) << "the second run never waited";
        firstInside = false;
    };
    ReplacementSeams second;
    second.afterRepair = [&] { EXPECT_FALSE(firstInside) << "the second run went in while the first was inside"; };
    UpdateSteps secondSteps;
    secondSteps.waitingForAnotherRun = [&] { SetEvent(secondWaits.get()); };
    std::optional<AppError> firstError;
    std::optional<AppError> secondError;

    std::thread firstRun([&] { firstError = Replace(folders_, first); });
    if (WaitForSingleObject(firstIsIn.get(), 10000) != WAIT_OBJECT_0) {
        firstRun.join();
        FAIL() << "the first run never went in";
    }
    std::thread secondRun([&] { secondError = Replace(folders_, second, secondSteps); });
    firstRun.join();
    secondRun.join();

    EXPECT_FALSE(firstError) << testing::PrintToString(firstError->Message());
    EXPECT_FALSE(secondError) << testing::PrintToString(secondError->Message());
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

// A second run started while the first is between its two replacements waits for the lock before it looks at
// the installation: it must not take the first run's side files for those of a run that was stopped.
TEST_F(StagedReplacementTest, SecondRunRepairsNothingUntilItHoldsTheLock) {
    const UniqueKernelHandle firstBetween(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle secondWaits(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Contents whileBetween;
    ReplacementSeams first;
    first.betweenReplacements = [&] {
        whileBetween = FolderContents(folders_.install);
        SetEvent(firstBetween.get());
        EXPECT_EQ(WaitForSingleObject(secondWaits.get(), 30000), WAIT_OBJECT_0) << "the second run never waited";
    };
    Contents whenSecondWaits;
    UpdateSteps secondSteps;
    secondSteps.waitingForAnotherRun = [&] {
        whenSecondWaits = FolderContents(folders_.install);
        SetEvent(secondWaits.get());
    };
    std::optional<AppError> firstError;
    std::optional<AppError> secondError;

    std::thread firstRun([&] { firstError = Replace(folders_, first); });
    if (WaitForSingleObject(firstBetween.get(), 10000) != WAIT_OBJECT_0) {
        firstRun.join();
        FAIL() << "the first run never came between its replacements";
    }
    std::thread secondRun([&] { secondError = Replace(folders_, {}, secondSteps); });
    firstRun.join();
    secondRun.join();

    EXPECT_EQ(whenSecondWaits, whileBetween) << "the second run changed the installation before it held the lock";
    EXPECT_FALSE(firstError) << testing::PrintToString(firstError->Message());
    EXPECT_FALSE(secondError) << testing::PrintToString(secondError->Message());
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

// The repair cannot put an old file back while someone holds the installed one: it fails, keeping the old
// content under its side name, and the next run, once the file is free, finishes the update.
TEST_F(StagedReplacementTest, RepairOfAHeldTargetKeepsTheOldContentForTheNextRun) {
    const std::string oldScr = kOldInstallation.at(L"SCR.ifx");
    const std::string newScr = kNewInstallation.at(L"SCR.ifx");
    const Contents afterTheFirstReplaced = {{L"SCR.ifx", newScr},
                                            {L"SCR.ifx.~old", oldScr},
                                            {L"MSG.dat", kOldInstallation.at(L"MSG.dat")},
                                            {L"MSG.dat.~new", kNewInstallation.at(L"MSG.dat")}};
    for (const auto& [name, content] : FolderContents(folders_.install))
        DeleteFileW((folders_.install + L"\\" + name).c_str());
    for (const auto& [name, content] : afterTheFirstReplaced) WriteWholeFile(folders_.install + L"\\" + name, content);

    {
        const UniqueFile held = HoldExclusively(folders_.install + L"\\SCR.ifx");
        const auto error = Replace(folders_);
        ASSERT_TRUE(error) << "the repair put SCR.ifx back while it was held";
        // The reason is the system's: Wine says sharing violation, Windows may say access denied.
        EXPECT_TRUE(error->Message().starts_with(L"'SCR.ifx' のコピーに失敗しました\n"))
            << testing::PrintToString(error->Message());
    }
    EXPECT_EQ(FolderContents(folders_.install), afterTheFirstReplaced) << "the repair lost what it could not put back";

    const auto error = Replace(folders_);
    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(FolderContents(folders_.install), kNewInstallation);
}

std::string Describe(const std::string& content, const std::string& oldContent, const std::string& newContent) {
    if (content == oldContent) return "old";
    if (content == newContent) return "new";
    return "torn (" + std::to_string(content.size()) + " bytes)";
}

// Each file of an installation, and what it holds.
std::string Describe(const Contents& installation, const Contents& oldFiles, const Contents& newFiles) {
    std::string description;
    for (const auto& [name, content] : installation) {
        description += " " + testing::PrintToString(name) + " ";
        description +=
            oldFiles.contains(name) ? Describe(content, oldFiles.at(name), newFiles.at(name)) : "(not installed)";
    }
    return description;
}

// The promise to the user: stopped at any moment, a run leaves every installed file whole, old or new; the next
// start of an update, even one that fails at once for want of update files, leaves both files old or both new
// and nothing of ours beside them; and a run with the update files finishes the update.
TEST_F(StagedReplacementTest, KilledAtAnyMomentLeavesEveryFileWhole) {
    constexpr size_t kFileBytes = 8 * 1024 * 1024;
    constexpr int kKills = 30;
    constexpr int kKillsBetweenReplacements = 5;
    Contents oldFiles;
    Contents newFiles;
    for (const std::wstring_view name : kNames) {
        const std::string label(name.begin(), name.end());  // the names are ASCII
        oldFiles[std::wstring(name)] = std::string(kFileBytes, 'o') + "old " + label;
        newFiles[std::wstring(name)] = std::string(kFileBytes, 'n') + "new " + label;
        WriteWholeFile(folders_.source + L"\\" + std::wstring(name), newFiles[std::wstring(name)]);
    }
    const auto installOld = [&] {
        for (const auto& [name, content] : oldFiles) WriteWholeFile(folders_.install + L"\\" + name, content);
    };
    const std::wstring eventName = L"Local\\updater-kill-test-" + std::to_wstring(GetCurrentProcessId());
    const UniqueKernelHandle started(CreateEventW(nullptr, FALSE, FALSE, eventName.c_str()));
    ASSERT_TRUE(started);
    const std::wstring betweenName = eventName + L"-between";
    const UniqueKernelHandle between(CreateEventW(nullptr, FALSE, FALSE, betweenName.c_str()));
    ASSERT_TRUE(between);
    const ScratchFolder emptySource;

    // How long one whole run takes here, from its start: the kills fall anywhere in it, and a little beyond.
    installOld();
    const ReplacementProcess whole(folders_, eventName);
    ASSERT_EQ(WaitForSingleObject(started.get(), 60000), WAIT_OBJECT_0);
    const ULONGLONG runStart = GetTickCount64();
    ASSERT_EQ(whole.WaitForExit(), 0u);
    const auto runMs = static_cast<int>(GetTickCount64() - runStart);
    ASSERT_EQ(FolderContents(folders_.install), newFiles);

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, runMs + runMs / 5);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a whole run " + std::to_string(runMs) + " ms");
    for (int kill = 0; kill < kKills + kKillsBetweenReplacements; ++kill) {
        installOld();
        const bool betweenReplacements = kill >= kKills;
        if (betweenReplacements) {
            SCOPED_TRACE("kill " + std::to_string(kill) + " between the two replacements");
            const ReplacementProcess run(folders_, eventName, betweenName);
            ASSERT_EQ(WaitForSingleObject(between.get(), 60000), WAIT_OBJECT_0);
            run.Kill();
        } else {
            const int afterMs = moment(random);
            SCOPED_TRACE("kill " + std::to_string(kill) + " at " + std::to_string(afterMs) + " ms");
            const ReplacementProcess run(folders_, eventName);
            ASSERT_EQ(WaitForSingleObject(started.get(), 60000), WAIT_OBJECT_0);
            Sleep(afterMs);
            run.Kill();
        }

        for (const std::wstring_view name : kNames) {
            const std::string state = Describe(ReadWholeFile(folders_.install + L"\\" + std::wstring(name)),
                                               oldFiles[std::wstring(name)], newFiles[std::wstring(name)]);
            EXPECT_TRUE(state == "old" || state == "new")
                << testing::PrintToString(std::wstring(name)) << " is " << state;
        }
        if (betweenReplacements || kill % 2 == 0) {
            ExpectNoUpdateFiles(Replace({emptySource.Path(), folders_.install}));
            const Contents repaired = FolderContents(folders_.install);
            EXPECT_TRUE(repaired == oldFiles || repaired == newFiles)
                << "after a run without update files, the installation holds:"
                << Describe(repaired, oldFiles, newFiles);
            if (betweenReplacements) {
                EXPECT_TRUE(repaired == oldFiles) << "an unfinished update was not undone";
            }
        }
        const auto error = Replace(folders_);
        ASSERT_FALSE(error) << testing::PrintToString(error->Message());
        ASSERT_TRUE(FolderContents(folders_.install) == newFiles) << "the next run did not finish the update cleanly";
    }
}

}  // namespace
