// The real update.exe in a Wine virtual desktop, driven with key presses and mouse clicks.
#include <gtest/gtest.h>

#include <windows.h>

#include "desktop_input.h"
#include "updater_fixture.h"
#include "window/message_boxes.h"

namespace {

// ---- Keys in the window ----

struct KeyCase {
    const char* name;
    std::vector<std::string> keys;
    bool ends;          // the program ends (Cancel); otherwise the window stays
    int focusedButton;  // 1 or 2, when the window stays
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

const KeyCase kKeyCases[] = {
    {"EscapeDoesNothing", {"Escape"}, false, 1},
    {"ShiftEnterDoesNothing", {"shift+Return"}, false, 1},
    {"CtrlEnterDoesNothing", {"ctrl+Return"}, false, 1},
    {"AltEnterDoesNothing", {"alt+Return"}, false, 1},
    {"TabMovesForward", {"Tab"}, false, 2},
    {"TabWraps", {"Tab", "Tab"}, false, 1},
    {"ShiftTabMovesBack", {"shift+Tab"}, false, 2},
    {"RightMovesForward", {"Right"}, false, 2},
    {"DownWraps", {"Down", "Down"}, false, 1},
    {"LeftMovesBack", {"Left"}, false, 2},
    {"UpMovesBack", {"Up"}, false, 2},
    {"CtrlTabKeepsFocus", {"ctrl+Tab"}, false, 1},
    {"AltArrowKeepsFocus", {"alt+Right"}, false, 1},
    {"TabThenEnterCancels", {"Tab", "Return"}, true, 0},
    {"TabThenSpaceCancels", {"Tab", "space"}, true, 0},
    {"AltF4Closes", {"alt+F4"}, true, 0},
};

class UpdaterWindowKeys : public UpdaterWindow, public testing::WithParamInterface<KeyCase> {};

TEST_P(UpdaterWindowKeys, ActOnTheFocusedButtonOnly) {
    const KeyCase& c = GetParam();
    const RunningUpdater updater(Options());
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    for (const std::string& keys : c.keys) PressKeys(keys);

    if (c.ends) {
        EXPECT_EQ(updater.WaitForExit(), 0u);
    } else {
        const auto [update, cancel] = ButtonsOf(form);
        const HWND expected = c.focusedButton == 1 ? update : cancel;
        const HWND other = expected == update ? cancel : update;
        EXPECT_TRUE(WaitUntil([&] { return FocusIn(form) == expected; })) << "focus on the wrong button";
        EXPECT_TRUE(DrawnAsDefault(expected));
        EXPECT_FALSE(DrawnAsDefault(other));
        // A key pressed after them still moves the focus: the keys above were read, and none of them closed
        // the window.
        PressKeys("Tab");
        EXPECT_TRUE(WaitUntil([&] { return FocusIn(form) == other; })) << "the window no longer takes keys";
        EXPECT_EQ(updater.WaitForExit(0ms), std::nullopt) << "the program ended";
    }
    EXPECT_EQ(Installed(), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterWindowKeys, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// ---- Closing without an update ----

struct CloseCase {
    const char* name;
    void (*close)(const RunningUpdater&, HWND form);
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

const CloseCase kCloseCases[] = {
    {"CancelClicked",
     [](const RunningUpdater&, HWND form) {
         RECT r{};
         GetWindowRect(ButtonsOf(form).second, &r);
         ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
     }},
    {"CloseBoxClicked", [](const RunningUpdater&, HWND form) { ClickAt(CloseBoxOf(form)); }},
    // What the taskbar button's Close sends to the window that carries the button.
    {"TaskbarClose", [](const RunningUpdater& updater,
                        HWND) { PostMessageW(updater.ApplicationWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
};

class UpdaterWindowClose : public UpdaterWindow, public testing::WithParamInterface<CloseCase> {};

TEST_P(UpdaterWindowClose, EndsWithoutTouchingFiles) {
    const RunningUpdater updater(Options());
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    GetParam().close(updater, form);
    EXPECT_EQ(updater.WaitForExit(), 0u);
    EXPECT_EQ(Installed(), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterWindowClose, testing::ValuesIn(kCloseCases),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// ---- The update and its completion dialog ----

void ExpectMessageDialog(HWND dialog, const std::wstring& text, bool icon) {
    EXPECT_EQ(WindowText(dialog), kTitle);
    EXPECT_EQ(DialogText(dialog), text);
    EXPECT_EQ(DialogHasIcon(dialog), icon);
    const auto buttons = ChildrenOfClass(dialog, L"Button");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(WindowText(buttons[0]), L"OK");
    EXPECT_EQ(FocusIn(dialog), buttons[0]);
}

struct DismissCase {
    const char* name;
    void (*dismiss)(HWND dialog);
};

void PrintTo(const DismissCase& c, std::ostream* out) { *out << c.name; }

const DismissCase kDismissCases[] = {
    {"Enter", [](HWND) { PressKeys("Return"); }},
    {"Space", [](HWND) { PressKeys("space"); }},
    {"Escape", [](HWND) { PressKeys("Escape"); }},
    {"AltF4", [](HWND) { PressKeys("alt+F4"); }},
    {"CloseBox", [](HWND dialog) { ClickAt(CloseBoxOf(dialog)); }},
};

class UpdaterCompletion : public UpdaterWindow, public testing::WithParamInterface<DismissCase> {};

TEST_P(UpdaterCompletion, EnterUpdatesThenAnyDismissalEnds) {
    const RunningUpdater updater(Options());
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    PressKeys("Return");

    const HWND dialog = updater.WaitForWindow(kDialogClass);
    ASSERT_TRUE(dialog) << "no completion dialog";
    EXPECT_EQ(Installed(), kNewInstallation);
    ExpectMessageDialog(dialog, kFinished, false);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), form);
    EXPECT_FALSE(IsWindowEnabled(form)) << "the dialog is not modal";
    EXPECT_TRUE(IsCentredOnScreen(dialog));
    if (GetParam().dismiss == kDismissCases[0].dismiss) SaveScreenshot(L"completion-dialog", dialog);

    GetParam().dismiss(dialog);
    EXPECT_EQ(updater.WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterCompletion, testing::ValuesIn(kDismissCases),
                         [](const testing::TestParamInfo<DismissCase>& info) { return info.param.name; });

// The program as a publisher ships it, signed (scripts/release): the signature changes nothing it does.
TEST_F(UpdaterWindow, SignedProgramUpdatesAndEnds) {
    LaunchOptions options = Options();
    options.program = BuildFolder() + L"\\signed\\update.exe";
    UpdateWithTheWindow(RunningUpdater(options));
    EXPECT_EQ(Installed(), kNewInstallation);
}

// The update files from the folder /source names, started from another folder: the window as always.
TEST_F(UpdaterWindow, TakesTheUpdateFilesFromTheNamedFolder) {
    const ScratchFolder elsewhere;
    LaunchOptions options = Options();
    options.arguments = L"\"/source=" + installation_.folders().source + L"\"";
    options.currentDirectory = elsewhere.Path();
    UpdateWithTheWindow(RunningUpdater(options));
    EXPECT_EQ(Installed(), kNewInstallation);
}

// Without /silent, arguments the program does not know are ignored: the window updates as always, and its log ends
// with the run's success.
TEST_F(UpdaterWindow, IgnoresUnknownArgumentsAndLogsItsSuccess) {
    const ScratchFolder logFolder;
    const std::wstring log = logFolder.Path() + L"\\update.log";
    LaunchOptions options = Options();
    options.arguments = L"/unknown -x \"/log=" + log + L"\"";
    UpdateWithTheWindow(RunningUpdater(options));
    EXPECT_EQ(Installed(), kNewInstallation);
    const std::string logText = ReadWholeFile(log);
    EXPECT_TRUE(logText.ends_with(" 完了: 終了コード 0\r\n")) << logText;
}

TEST_F(UpdaterWindow, HelpIsABoxOfTheSwitchesAndTheExitCodes) {
    LaunchOptions options = Options();
    options.arguments = L"/?";
    const RunningUpdater updater(options);
    const HWND box = updater.WaitForWindow(kDialogClass);
    ASSERT_TRUE(box) << "no help box";
    EXPECT_EQ(WindowText(box), kTitle);
    EXPECT_EQ(DialogText(box), kHelp);
    EXPECT_EQ(FindWindowW(kFormClass, nullptr), nullptr) << "the window came with the help";
    PressKeys("shift");  // Wine drops the first key a new program gets
    PressKeys("Return");
    EXPECT_EQ(updater.WaitForExit(), 0u);
    EXPECT_EQ(Installed(), kOldInstallation);
}

// ---- Errors ----

// Waits for the error box and checks it shows message, as the application shows errors.
HWND ExpectErrorBox(const RunningUpdater& updater, const std::wstring& message) {
    const HWND box = updater.WaitForWindow(kDialogClass);
    EXPECT_TRUE(box) << "no error box";
    if (!box) return nullptr;
    ExpectMessageDialog(box, message, true);
    EXPECT_EQ(GetWindow(box, GW_OWNER), updater.ApplicationWindow());
    return box;
}

// Shown, and logged as every failure is, at start as well as on Update.
TEST_F(UpdaterWindow, PathOfWrongTypeIsShownAtStartAndOnUpdate) {
    ProductKey::SetPath(REG_DWORD, {1, 0, 0, 0});
    const std::wstring message = L"'Path' のデータ型が不正です.";
    const ScratchFolder logFolder;
    const std::wstring log = logFolder.Path() + L"\\update.log";
    LaunchOptions options = Options();
    options.arguments = L"\"/log=" + log + L"\"";
    const RunningUpdater updater(options);

    const HWND atStart = ExpectErrorBox(updater, message);
    ASSERT_TRUE(atStart);
    EXPECT_EQ(updater.FindVisibleWindow(kFormClass), nullptr) << "the window came before the error box";
    SaveScreenshot(L"error-box-at-start", atStart);
    PressKeys("shift");  // Wine drops the first key a new program gets
    PressKeys("Return");

    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    PressKeys("Return");
    const HWND onUpdate = ExpectErrorBox(updater, message);
    ASSERT_TRUE(onUpdate);
    EXPECT_FALSE(IsWindowEnabled(form)) << "the window is not disabled under the error box";
    SaveScreenshot(L"error-box-on-update", onUpdate);
    PressKeys("Return");

    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(form) && FocusIn(form) == ButtonsOf(form).first; }))
        << "the window did not get its focus back";
    PressKeys("Tab");
    PressKeys("Return");
    EXPECT_EQ(updater.WaitForExit(), 0u);
    EXPECT_EQ(Installed(), kOldInstallation);
    const std::string failed = " 失敗: 終了コード 1610: 'Path' のデータ型が不正です.\r\n";
    const std::string logText = ReadWholeFile(log);
    size_t failures = 0;
    for (size_t at = logText.find(failed); at != std::string::npos; at = logText.find(failed, at + 1)) ++failures;
    EXPECT_EQ(failures, 2u) << "the failure at start and on Update, each in the log:\n" << logText;
}

struct UpdateErrorCase {
    const char* name;
    UniqueFile (*arrange)(const Folders&);  // returns a file it keeps open while the program runs, if any
    std::wstring message;                   // as the error box shows it
};

void PrintTo(const UpdateErrorCase& c, std::ostream* out) { *out << c.name; }

const UpdateErrorCase kUpdateErrorCases[] = {
    {"NotInstalled",
     [](const Folders&) {
         ProductKey::Remove();
         return UniqueFile();
     },
     L"インストール先が見つかりません."},
    {"SourceFileMissing",
     [](const Folders& f) {
         EXPECT_TRUE(DeleteFileW((f.source + L"\\MSG.dat").c_str()));
         return UniqueFile();
     },
     L"'MSG.dat' が見つかりません."},
    {"TargetLocked", [](const Folders& f) { return HoldExclusively(f.install + L"\\SCR.ifx"); },
     L"'SCR.ifx' のコピーに失敗しました\n共有違反です。."},
};

class UpdaterErrors : public UpdaterWindow, public testing::WithParamInterface<UpdateErrorCase> {};

TEST_P(UpdaterErrors, AreShownAndTheWindowStays) {
    {
        const UniqueFile held = GetParam().arrange(installation_.folders());
        const RunningUpdater updater(Options());
        const HWND form = WaitForReadyForm(updater);
        ASSERT_TRUE(form);
        PressKeys("Return");

        ASSERT_TRUE(ExpectErrorBox(updater, GetParam().message));
        PressKeys("Return");
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(form) && FocusIn(form) == ButtonsOf(form).first; }));
        // The window stays and takes keys: the dismissed box did not end the program.
        PressKeys("Tab");
        EXPECT_TRUE(WaitUntil([&] { return FocusIn(form) == ButtonsOf(form).second; }))
            << "the window no longer takes keys";
        EXPECT_EQ(updater.WaitForExit(0ms), std::nullopt) << "the program ended";
        PressKeys("alt+F4");
        EXPECT_EQ(updater.WaitForExit(), 0u);
    }
    EXPECT_EQ(Installed(), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterErrors, testing::ValuesIn(kUpdateErrorCases),
                         [](const testing::TestParamInfo<UpdateErrorCase>& info) { return info.param.name; });

}  // namespace
