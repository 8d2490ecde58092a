// The promise, kept at every file operation: an update run stopped at any one of them, by a kill (the written
// data stays) or by a power cut (every file's data goes back to its last flush; creates, renames, links and
// deletes stay), leaves an installation that the next start brings back to both files old or both new, with
// nothing of the run beside them; a full run then installs both. On the crash-point drive
// (tests/crash_point_fs.py), with hard links and without them, as on FAT32, and from a kit of patches, which
// reads the installed files it replaces.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit_appendix.h"
#include "scratch_folder.h"
#include "test_kit.h"
#include "updater_fixture.h"

namespace {

constexpr auto kRunTimeout = 100s;
// A flush that the crash-point drive fails (EIO), as Wine reports it: the device is not ready.
constexpr DWORD kFailedFlushCode = ERROR_NOT_READY;

struct DriveState {
    int sequence = -1;
    int count = 0;
    bool frozen = false;
};

// Commands the crash-point drive through its control folder.
class CrashPointDrive {
public:
    // Sends words and waits until the drive has taken them.
    DriveState Command(const std::string& words) {
        ++sequence_;
        const std::wstring control = DriveFolder(L"crash-control");
        WriteWholeFile(control + L"\\command.new", std::to_string(sequence_) + " " + words + "\n");
        EXPECT_TRUE(MoveFileExW((control + L"\\command.new").c_str(), (control + L"\\command").c_str(),
                                MOVEFILE_REPLACE_EXISTING));
        DriveState state;
        EXPECT_TRUE(WaitUntil([&] { return (state = State()).sequence == sequence_; }))
            << "the drive did not take " << words;
        return state;
    }

    static DriveState State() {
        std::istringstream line(ReadWholeFile(DriveFolder(L"crash-control") + L"\\state"));
        DriveState state;
        int frozen = 0;
        line >> state.sequence >> state.count >> frozen;
        state.frozen = frozen != 0;
        return state;
    }

private:
    int sequence_ = static_cast<int>(GetTickCount() % 100000) * 100;  // never one an earlier test sent
};

struct CrashCase {
    const char* name;
    bool powerCut;
    bool noHardLinks;
    bool freshInstallation = false;  // the product's folder holds neither file yet: the run adds both
    bool patchKit = false;           // the run is a kit's that carries the new files as patches from the old ones
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

const CrashCase kCrashCases[] = {
    {"Killed", false, false},
    {"PowerCut", true, false},
    {"KilledWithoutHardLinks", false, true},
    {"PowerCutWithoutHardLinks", true, true},
    {"KilledOnAFreshInstallation", false, false, true},
    {"PowerCutOnAFreshInstallation", true, false, true},
    {"KilledPatching", false, false, false, true},
    {"PowerCutPatching", true, false, false, true},
};

class CrashPoint : public testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesW((DriveFolder(L"crash") + L"\\drive").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the crash-point drive is not mounted: the OnRealDrives.Mount test mounts it (it needs root and /dev/fuse)";
    }

    std::string Mode() const { return GetParam().noHardLinks ? " nolinks" : ""; }

    // Empties the product's folder for a fresh installation; for a kit of patches, writes the kit.
    void Prepare(const Installation& installation) const {
        if (GetParam().freshInstallation) {
            for (const auto& [name, content] : kOldInstallation)
                EXPECT_TRUE(DeleteFileW((installation.folders().install + L"\\" + name).c_str()));
        }
        if (GetParam().patchKit) {
            std::vector<KitFile> files;
            for (const auto& [name, content] : kNewInstallation)
                files.push_back({std::string(name.begin(), name.end()), content, {kOldInstallation.at(name)}});
            TestKit::Write(KitIn(installation), KitAppendix(files, {}));
        }
    }

    static std::wstring KitIn(const Installation& installation) {
        return installation.folders().source + L"\\patch-kit.exe";
    }

    // Before the update: the old files, or none.
    Contents Before() const { return GetParam().freshInstallation ? Contents() : kOldInstallation; }

    // The update run, silent.
    LaunchOptions Run(const Installation& installation) const {
        return {installation.folders().source, SW_SHOWNORMAL, GetParam().patchKit ? KitIn(installation) : L"",
                L"/silent"};
    }

    static DWORD RunSilently(const std::wstring& currentDirectory) {
        return RunWithoutAWindow({currentDirectory, SW_SHOWNORMAL, {}, L"/silent"});
    }

    CrashPointDrive drive_;
};

TEST_P(CrashPoint, NextStartBringsBackBothOldOrBothNew) {
    int operations = 0;
    {
        const Installation installation(DriveFolder(L"crash"));
        Prepare(installation);
        drive_.Command("count" + Mode());
        ASSERT_EQ(RunWithoutAWindow(Run(installation)), 0u);
        operations = CrashPointDrive::State().count;
        ASSERT_EQ(FolderContents(installation.folders().install), kNewInstallation);
    }
    ASSERT_GT(operations, 5) << "the drive saw too few operations to be in the way";
    std::cout << "a full run: " << operations << " file operations\n"
              << ReadWholeFile(DriveFolder(L"crash-control") + L"\\operations") << std::flush;

    const ScratchFolder empty;
    for (int point = 1; point <= operations; ++point) {
        SCOPED_TRACE("stopped at operation " + std::to_string(point) + " of " + std::to_string(operations));
        const Installation installation(DriveFolder(L"crash"));
        Prepare(installation);
        const std::wstring install = installation.folders().install;
        drive_.Command("freeze " + std::to_string(point) + Mode());
        {
            // From the freeze on, nothing the run does reaches the drive; it is ended as a crash ends it.
            const RunningUpdater updater(Run(installation));
            ASSERT_TRUE(WaitUntil([] { return CrashPointDrive::State().frozen; }, kRunTimeout))
                << "the run never reached it";
            updater.Kill();
            ASSERT_TRUE(updater.WaitForExit()) << "the killed run did not end";
            if (GetParam().powerCut) drive_.Command("powercut");
            drive_.Command("count" + Mode());
        }

        EXPECT_EQ(RunSilently(empty.Path()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND))
            << "the next start, without update files";
        const Contents repaired = FolderContents(install);
        EXPECT_TRUE(repaired == Before() || repaired == kNewInstallation)
            << "neither as before nor both new: " << testing::PrintToString(repaired);
        if (HasFailure()) break;  // the first point that breaks the promise says enough

        // Brought back to exactly what the full run above started from, the installation would only repeat
        // that run; a run over the new files is a run of its own.
        if (repaired == kNewInstallation) {
            EXPECT_EQ(RunWithoutAWindow(Run(installation)), 0u) << "the run after it";
            EXPECT_EQ(FolderContents(install), kNewInstallation);
            if (HasFailure()) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashPoint, testing::ValuesIn(kCrashCases),
                         [](const testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

struct FailedFlushCase {
    const char* name;
    const char* file;  // whose first flush fails
    size_t msgBytes;   // of the new MSG.dat; 0: the usual few bytes
};

void PrintTo(const FailedFlushCase& c, std::ostream* out) { *out << c.name; }

// A staged file is flushed once whole, while the next file streams; the last one, MSG.dat, also as it grows. A
// flush that fails (the disk's error, on the file's first fsync) ends the run before anything is replaced, naming
// that file, with nothing of the run left: SCR.ifx's, whole by then; MSG.dat's while it still streams, its first
// 16 MiB written, which only a flush as it grows can meet (the drive fails no flush of the whole file); or MSG.dat's
// only flush, once it is whole, which the run must wait for before its first rename.
class FailedFlushOnCrashPoint : public testing::TestWithParam<FailedFlushCase> {};

const FailedFlushCase kFailedFlushCases[] = {
    {"WhenSCRIsWhole", "SCR.ifx", 0},
    {"WhileMSGStreams", "MSG.dat", 24 * 1024 * 1024},
    {"WhenMSGIsWhole", "MSG.dat", 0},
};

TEST_P(FailedFlushOnCrashPoint, EndsTheRunBeforeAnythingIsReplaced) {
    ASSERT_NE(GetFileAttributesW((DriveFolder(L"crash") + L"\\drive").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the crash-point drive is not mounted: the OnRealDrives.Mount test mounts it";
    CrashPointDrive drive;
    const Installation installation(DriveFolder(L"crash"));
    const size_t msgBytes = GetParam().msgBytes;
    if (msgBytes > 0) WriteWholeFile(installation.folders().source + L"\\MSG.dat", std::string(msgBytes, 'n'));
    const ScratchFolder logFolder;
    const std::wstring log = logFolder.Path() + L"\\update.log";
    const std::string file = GetParam().file;
    drive.Command("count failflush:" + file + (msgBytes > 0 ? ":" + std::to_string(msgBytes) : ""));
    const DWORD exitCode =
        RunWithoutAWindow({installation.folders().source, SW_SHOWNORMAL, {}, L"/silent \"/log=" + log + L"\""});
    // Not printed: MSG.dat may hold megabytes.
    EXPECT_TRUE(FolderContents(installation.folders().install) == kOldInstallation) << "the installation changed";
    EXPECT_EQ(exitCode, kFailedFlushCode);
    const std::wstring logged = L" 失敗: 終了コード " + std::to_wstring(kFailedFlushCode) + L": '" +
                                std::wstring(file.begin(), file.end()) + L"' のコピーに失敗しました / ";
    const std::wstring logText = ReadUtf8File(log);
    EXPECT_NE(logText.find(logged), std::wstring::npos) << testing::PrintToString(logText);
    drive.Command("count");
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedFlushOnCrashPoint, testing::ValuesIn(kFailedFlushCases),
                         [](const testing::TestParamInfo<FailedFlushCase>& info) { return info.param.name; });

// Every staged file is on the disk before anything is replaced: on a drive whose flushes take half a second, the
// flush of each staged file has ended before the run's first rename.
TEST(FlushesOnCrashPoint, EndBeforeTheFirstRename) {
    ASSERT_NE(GetFileAttributesW((DriveFolder(L"crash") + L"\\drive").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the crash-point drive is not mounted: the OnRealDrives.Mount test mounts it";
    CrashPointDrive drive;
    const Installation installation(DriveFolder(L"crash"));
    drive.Command("count slowflush");
    EXPECT_EQ(RunWithoutAWindow({installation.folders().source, SW_SHOWNORMAL, {}, L"/silent"}), 0u);
    const std::string operations = ReadWholeFile(DriveFolder(L"crash-control") + L"\\operations");
    drive.Command("count");

    std::istringstream lines(operations);
    std::set<std::string> flushedBeforeRenaming;
    bool renamed = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        int count = 0;
        std::string name;
        std::string path;
        words >> count >> name >> path;
        if (name == "rename") renamed = true;
        if (name == "flushed" && path.ends_with(".~new") && !renamed) flushedBeforeRenaming.insert(path);
    }
    EXPECT_TRUE(renamed) << operations;
    EXPECT_EQ(flushedBeforeRenaming.size(), 2u) << "a staged file's flush had not ended at the first rename:\n"
                                                << operations;
}

}  // namespace
