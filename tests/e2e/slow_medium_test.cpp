// The real update.exe taking its update files from a medium that serves 1 MiB a second (tests/drives.sh):
// the window stays alive, shows how far the copy is, and Cancel stops it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <iostream>

#include "updater_fixture.h"

namespace {

const std::wstring kUpdating = L"アップデートしています…";
// 6 MiB at 1 MiB a second, and the program's start under emulation.
constexpr auto kSlowUpdateTimeout = 60s;
// Windows takes a window that has not answered for 5 seconds for hung: that is the bound. One that the copy held up
// would not answer for the whole copy (6 s); one that only waits its turn on a loaded, emulated two-core machine
// answers well within it.
constexpr UINT kAnswerWithinMs = 5000;
// How long a program stopped mid-run may take to end: far less than what it stops (the rest of the copy, or a
// minute's wait for another run), which a program that did not stop would go on with.
constexpr auto kEndAfterAStop = 20s;

HWND ProgressBarOf(HWND form) {
    const auto bars = ChildrenOfClass(form, L"msctls_progress32");
    return bars.empty() ? nullptr : bars.front();
}

class SlowMedium : public UpdaterWindow {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesW((DriveFolder(L"slow") + L"\\SCR.ifx").c_str()), INVALID_FILE_ATTRIBUTES)
            << "the slow medium is not mounted: the OnRealDrives.Mount test mounts it (it needs root and /dev/fuse)";
    }

    LaunchOptions SlowOptions() const {
        LaunchOptions options = Options();
        options.currentDirectory = DriveFolder(L"slow");
        return options;
    }

    // The update files as the slow medium serves them, read from the folder behind it.
    static Contents SlowFiles() { return FolderContents(DriveFolder(L"slow-files")); }

    // Starts the update with Enter and waits for its progress bar.
    HWND StartUpdate(const RunningUpdater& updater, HWND& form) const {
        form = WaitForReadyForm(updater);
        if (!form) return nullptr;
        PressKeys("Return");
        HWND bar = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (bar = ProgressBarOf(form)) != nullptr; })) << "no progress bar";
        return bar;
    }
};

TEST_F(SlowMedium, WindowAnswersShowsProgressAndRunsOnce) {
    const ScratchFolder logs;
    const std::wstring log = logs.Path() + L"\\update.log";
    LaunchOptions options = SlowOptions();
    options.arguments = L"\"/log=" + log + L"\"";
    const RunningUpdater updater(options);
    HWND form = nullptr;
    const HWND bar = StartUpdate(updater, form);
    ASSERT_TRUE(bar);
    EXPECT_EQ(WindowText(ChildrenOfClass(form, L"Static").front()), kUpdating);
    SaveScreenshot(L"slow-update-in-progress", form, ScreenIs::kMoving);
    PressKeys("Return");  // Update once more: starts nothing

    std::vector<int> positions;
    ULONGLONG longestAnswerMs = 0;
    HWND dialog = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kSlowUpdateTimeout;
    while (!(dialog = updater.FindVisibleWindow(kDialogClass)) && std::chrono::steady_clock::now() < deadline) {
        const ULONGLONG asked = GetTickCount64();
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerWithinMs, &result) != 0;
        const ULONGLONG answerMs = GetTickCount64() - asked;
        longestAnswerMs = std::max(longestAnswerMs, answerMs);
        EXPECT_TRUE(answered) << "the window did not answer within " << kAnswerWithinMs << " ms";
        EXPECT_FALSE(IsHungAppWindow(form)) << "the window is taken for hung";
        const auto position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
        if (IsWindow(bar)) positions.push_back(position);  // the bar goes when the run ends
        Sleep(100);
    }
    std::cout << "longest time the window took to answer WM_NULL: " << longestAnswerMs << " ms" << std::endl;
    RecordProperty("longest_answer_ms", static_cast<int>(longestAnswerMs));

    ASSERT_TRUE(dialog) << "no completion dialog";
    EXPECT_EQ(DialogText(dialog), kFinished);
    ASSERT_GE(positions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << testing::PrintToString(positions);
    EXPECT_LT(positions.front(), positions.back()) << "the progress bar did not advance";
    PressKeys("Return");
    EXPECT_EQ(updater.WaitForExit(), 0u);
    EXPECT_EQ(Installed(), SlowFiles());
    EXPECT_FALSE(GetFileAttributesW((installation_.folders().install + L"\\SCR.ifx").c_str()) & FILE_ATTRIBUTE_READONLY)
        << "the installed file took the read-only mark of the medium";
    size_t runs = 0;
    const std::string logText = ReadWholeFile(log);
    for (size_t at = 0; (at = logText.find(" インストール先: ", at)) != std::string::npos; ++at) ++runs;
    EXPECT_EQ(runs, 1u) << "the second press of Update started a second run";
}

TEST_F(SlowMedium, CancelStopsTheCopyAndEnds) {
    const RunningUpdater updater(SlowOptions());
    HWND form = nullptr;
    const HWND bar = StartUpdate(updater, form);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) > 0; })) << "the copy did not start";

    RECT cancel{};
    GetWindowRect(ButtonsOf(form).second, &cancel);
    ClickAt({(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2});

    EXPECT_EQ(updater.WaitForExit(kEndAfterAStop), 0u) << "the program did not stop";
    EXPECT_EQ(Installed(), kOldInstallation);
}

TEST_F(SlowMedium, FailureAtTheEndIsShownAndTheWindowIsBackAtRest) {
    UniqueFile held = HoldExclusively(installation_.folders().install + L"\\SCR.ifx");
    const RunningUpdater updater(SlowOptions());
    HWND form = nullptr;
    ASSERT_TRUE(StartUpdate(updater, form));

    const HWND box = updater.WaitForWindow(kDialogClass, kSlowUpdateTimeout);
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(DialogText(box), L"'SCR.ifx' のコピーに失敗しました\n共有違反です。.");
    EXPECT_EQ(GetWindow(box, GW_OWNER), updater.ApplicationWindow());
    PressKeys("Return");

    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(form) && FocusIn(form) == ButtonsOf(form).first; }));
    EXPECT_TRUE(IsWindowEnabled(ButtonsOf(form).first)) << "Update is still greyed";
    EXPECT_EQ(WindowText(ChildrenOfClass(form, L"Static").front()), kLabel);
    EXPECT_EQ(ProgressBarOf(form), nullptr);
    held = UniqueFile();
    EXPECT_EQ(Installed(), kOldInstallation);
}

}  // namespace

namespace {

const std::wstring kWaiting = L"別のアップデートが終わるのを待っています…";

// The ways to stop a run that waits: closing the window, and Cancel.
struct StopKeysCase {
    const char* name;
    const char* keys;
};

void PrintTo(const StopKeysCase& c, std::ostream* out) { *out << c.name; }

const StopKeysCase kStopKeys[] = {
    {"Closing", "alt+F4"},
    {"Cancel", "Tab Return"},
};

class WaitForAnotherUpdate : public UpdaterWindow, public testing::WithParamInterface<StopKeysCase> {};

// Another update holds the installation: the window says it waits, and stopping ends the wait at once, which the
// log ends with.
TEST_P(WaitForAnotherUpdate, IsShownAndStoppingEndsIt) {
    UniqueKernelHandle otherRun = HoldInstallationLock(installation_.folders().install);
    ASSERT_TRUE(otherRun);
    const ScratchFolder logs;
    const std::wstring log = logs.Path() + L"\\update.log";
    LaunchOptions options = Options();
    options.arguments = L"\"/log=" + log + L"\"";
    const RunningUpdater updater(options);
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    PressKeys("Return");

    const HWND label = ChildrenOfClass(form, L"Static").front();
    EXPECT_TRUE(WaitUntil([&] { return WindowText(label) == kWaiting; })) << testing::PrintToString(WindowText(label));
    PressKeys(GetParam().keys);

    EXPECT_EQ(updater.WaitForExit(kEndAfterAStop), 0u) << "the program did not stop";
    otherRun = {};  // its lock file lies in the installation folder while it holds it
    EXPECT_EQ(Installed(), kOldInstallation);
    const std::string logText = ReadWholeFile(log);
    EXPECT_TRUE(logText.ends_with(" 失敗: 終了コード 1223: アップデートを中止しました.\r\n")) << logText;
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitForAnotherUpdate, testing::ValuesIn(kStopKeys),
                         [](const testing::TestParamInfo<StopKeysCase>& info) { return info.param.name; });

}  // namespace

namespace {

// While a run works, Update is greyed and holds no focus: Enter and Escape do nothing, Tab reaches Cancel.
TEST_F(UpdaterWindow, UpdateIsGreyedWhileTheRunWorks) {
    UniqueKernelHandle otherRun = HoldInstallationLock(installation_.folders().install);
    ASSERT_TRUE(otherRun);
    const RunningUpdater updater(Options());
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    const auto [update, cancel] = ButtonsOf(form);
    PressKeys("Return");

    const HWND label = ChildrenOfClass(form, L"Static").front();
    ASSERT_TRUE(WaitUntil([&] { return WindowText(label) == kWaiting; }));
    EXPECT_FALSE(IsWindowEnabled(update));
    EXPECT_EQ(FocusIn(form), form) << "the focus left the window or landed on a button";
    EXPECT_FALSE(DrawnAsDefault(update) || DrawnAsDefault(cancel));
    SaveScreenshot(L"update-greyed-while-waiting", form);

    // The program takes keys in order: once Tab has reached Cancel, Enter and Escape were taken before it.
    PressKeys("Return Escape Tab");
    EXPECT_TRUE(WaitUntil([&] { return FocusIn(form) == cancel; })) << "Tab did not reach Cancel";
    EXPECT_FALSE(updater.WaitForExit(0ms)) << "Enter or Escape stopped the run";
    EXPECT_EQ(WindowText(label), kWaiting);
    EXPECT_TRUE(DrawnAsDefault(cancel));

    // Enter stops the run only on Cancel: the second Tab left the focus there.
    PressKeys("Tab Return");
    EXPECT_EQ(updater.WaitForExit(kEndAfterAStop), 0u) << "the focus left Cancel, or Enter on it did not stop the run";
    otherRun = {};  // its lock file lies in the installation folder while it holds it
    EXPECT_EQ(Installed(), kOldInstallation);
}

}  // namespace
