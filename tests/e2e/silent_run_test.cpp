// The real update.exe started as deployment tools start it: /silent, /source and /log, read by exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <sstream>

#include "common/handles.h"
#include "updater_fixture.h"
#include "version.h"

namespace {

class SilentRun : public UpdaterWindow {
protected:
    // Runs update.exe with arguments to its end; fails the test if it showed a window at any moment.
    DWORD RunSilent(const std::wstring& arguments, const std::wstring& currentDirectory = {}) const {
        LaunchOptions options = Options();
        options.arguments = arguments;
        if (!currentDirectory.empty()) options.currentDirectory = currentDirectory;
        return RunWithoutAWindow(options);
    }
};

TEST_F(SilentRun, InstallsTheUpdateWithoutAWindow) {
    EXPECT_EQ(RunSilent(L"/silent"), 0u);
    EXPECT_EQ(Installed(), kNewInstallation);
}

// The update files from a folder named relative to another current directory, its name with a space.
TEST_F(SilentRun, TakesTheUpdateFilesFromTheNamedFolder) {
    const std::wstring named = installation_.folders().source + L"\\..\\更新 ファイル";
    ASSERT_TRUE(CreateDirectoryW(named.c_str(), nullptr));
    for (const auto& [name, content] : kNewInstallation) {
        ASSERT_TRUE(MoveFileW((installation_.folders().source + L"\\" + name).c_str(), (named + L"\\" + name).c_str()));
    }

    EXPECT_EQ(RunSilent(L"-SOURCE=\"..\\更新 ファイル\" /Silent"), 0u);
    EXPECT_EQ(Installed(), kNewInstallation);
}

struct SilentFailureCase {
    const char* name;
    UniqueKernelHandle (*arrange)(const Folders&);  // returns what it holds during the run, if anything
    const wchar_t* arguments;
    DWORD exitCode;
    std::chrono::seconds waitsAtLeast{};  // how long the run must have waited before giving up
};

void PrintTo(const SilentFailureCase& c, std::ostream* out) { *out << c.name; }

UniqueKernelHandle Nothing() { return UniqueKernelHandle(); }

const SilentFailureCase kSilentFailures[] = {
    {"NotInstalled", [](const Folders&) { return ProductKey::Remove(), Nothing(); }, L"/silent", 1605},
    {"PathOfWrongType",
     [](const Folders&) {
         return ProductKey::SetPath(REG_DWORD, {1, 0, 0, 0}), Nothing();
     },
     L"/silent", 1610},
    {"UpdateFileMissing", [](const Folders& f) { return DeleteFileW((f.source + L"\\MSG.dat").c_str()), Nothing(); },
     L"/silent", 2},
    {"InstalledFileHeldOpen",
     [](const Folders& f) {
         return UniqueKernelHandle(
             CreateFileW((f.install + L"\\SCR.ifx").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
     },
     L"/silent", ERROR_SHARING_VIOLATION},
    // Another run holds the installation for longer than the minute this one waits.
    {"AnotherRunHoldsTheInstallation", [](const Folders& f) { return HoldInstallationLock(f.install); }, L"/silent",
     1618, 60s},
    {"UnknownSwitch", [](const Folders&) { return Nothing(); }, L"/silent /quiet", 1639},
    {"SwitchWithoutItsValue", [](const Folders&) { return Nothing(); }, L"/silent /source", 1639},
    // The folder named cannot be read: the system's own reason, not "missing".
    {"NamedFolderNotThere", [](const Folders&) { return Nothing(); }, L"/silent \"/source=..\\ない フォルダー\"",
     ERROR_PATH_NOT_FOUND},
    // The help is a box, which a silent run never shows; it installs nothing either.
    {"HelpAsked", [](const Folders&) { return Nothing(); }, L"/silent /?", 0},
};

class SilentFailure : public SilentRun, public testing::WithParamInterface<SilentFailureCase> {};

TEST_P(SilentFailure, EndsWithItsCodeAndChangesNothing) {
    const SilentFailureCase& c = GetParam();
    DWORD code = 0;
    std::chrono::steady_clock::duration took{};
    {
        const UniqueKernelHandle held = c.arrange(installation_.folders());
        const auto start = std::chrono::steady_clock::now();
        code = RunSilent(c.arguments);
        took = std::chrono::steady_clock::now() - start;
    }
    EXPECT_EQ(code, c.exitCode);
    EXPECT_GE(took, c.waitsAtLeast) << "gave up before its wait was over";
    EXPECT_EQ(Installed(), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentFailure, testing::ValuesIn(kSilentFailures),
                         [](const testing::TestParamInfo<SilentFailureCase>& info) { return info.param.name; });

TEST_F(SilentRun, InstallsAnEmptyUpdateFile) {
    WriteWholeFile(installation_.folders().source + L"\\SCR.ifx", "");
    EXPECT_EQ(RunSilent(L"/silent"), 0u);
    const Contents expected = {{L"SCR.ifx", ""}, {L"MSG.dat", kNewInstallation.at(L"MSG.dat")}};
    EXPECT_EQ(Installed(), expected);
}

struct UnwritableLogCase {
    const char* name;
    // Plants, in folder, a log name that the program must not write through; returns it.
    std::wstring (*plant)(const std::wstring& folder, const std::wstring& othersFile);
};

void PrintTo(const UnwritableLogCase& c, std::ostream* out) { *out << c.name; }

const UnwritableLogCase kUnwritableLogs[] = {
    {"NameIsAFolder",
     [](const std::wstring& folder, const std::wstring&) {
         const std::wstring log = folder + L"\\update.log";
         EXPECT_TRUE(CreateDirectoryW(log.c_str(), nullptr));
         return log;
     }},
    {"InAFolderThatIsNotThere",
     [](const std::wstring& folder, const std::wstring&) { return folder + L"\\ない\\update.log"; }},
    // The program runs as administrator: a second name for someone else's file must not let it write there.
    {"NameIsAHardLinkToAnotherFile",
     [](const std::wstring& folder, const std::wstring& othersFile) {
         const std::wstring log = folder + L"\\update.log";
         EXPECT_TRUE(CreateHardLinkW(log.c_str(), othersFile.c_str(), nullptr)) << GetLastError();
         return log;
     }},
};

class UnwritableLog : public SilentRun, public testing::WithParamInterface<UnwritableLogCase> {};

// The run's outcome and exit code are what they would be without a log, and no one else's file is written.
TEST_P(UnwritableLog, LeavesTheExitCodeAsItIs) {
    const ScratchFolder logs;
    const std::wstring othersFile = logs.Path() + L"\\others.txt";
    WriteWholeFile(othersFile, "someone else's file\r\n");
    const std::wstring log = GetParam().plant(logs.Path(), othersFile);
    const std::wstring arguments = L"/silent \"/log=" + log + L"\"";

    EXPECT_EQ(RunSilent(arguments), 0u);
    EXPECT_EQ(Installed(), kNewInstallation);
    ProductKey::Remove();
    EXPECT_EQ(RunSilent(arguments), 1605u) << "a failure keeps its code";
    EXPECT_EQ(ReadWholeFile(othersFile), "someone else's file\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableLog, testing::ValuesIn(kUnwritableLogs),
                         [](const testing::TestParamInfo<UnwritableLogCase>& info) { return info.param.name; });

std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wistringstream in(text);
    for (std::wstring line; std::getline(in, line);) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A success and then a failure appended to one log: each step on its line, after the local date and time.
TEST_F(SilentRun, LogsEachStepAndTheOutcome) {
    const ScratchFolder logs;
    const std::wstring log = logs.Path() + L"\\アップデート記録.log";
    const std::wstring arguments = L"/silent \"/log=" + log + L"\"";
    ASSERT_EQ(RunSilent(arguments), 0u);
    WriteWholeFile(installation_.folders().source + L"\\SCR.ifx", "newer SCR");
    {
        const UniqueFile held(CreateFileW((installation_.folders().install + L"\\SCR.ifx").c_str(), GENERIC_READ, 0,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_EQ(RunSilent(arguments), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }

    const std::vector<std::wstring> lines = LinesOf(ReadUtf8File(log));
    const std::wregex stamp(LR"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)");
    std::vector<std::wstring> steps;
    for (const std::wstring& line : lines) {
        std::wsmatch match;
        EXPECT_TRUE(std::regex_match(line, match, stamp)) << testing::PrintToString(line);
        steps.push_back(match.size() > 1 ? match[1].str() : line);
    }
    const std::wstring& f = installation_.folders().install;
    const std::wstring start = L"開始: update.exe " UPDATER_VERSION_WIDE_TEXT L" コマンドライン: \"" + BuildFolder() +
                               L"\\update.exe\" " + arguments;
    const std::wstring install = L"インストール先: " + f;
    const std::wstring source = L"アップデート元: " + installation_.folders().source + L"\\";
    const std::wstring guard = L"保護: RedirectionGuard 無効 (このシステムにはありません)";  // not under Wine
    const std::vector<std::wstring> expected = {
        start,
        guard,
        install,
        source,
        L"置き換え: SCR.ifx (7 バイト)",
        L"置き換え: MSG.dat (11 バイト)",
        L"完了: 終了コード 0",
        start,
        guard,
        install,
        source,
        L"失敗: 終了コード 32: 'SCR.ifx' のコピーに失敗しました / 共有違反です。.",
    };
    EXPECT_EQ(steps, expected);
}

}  // namespace
