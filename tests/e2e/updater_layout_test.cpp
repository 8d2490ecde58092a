// What the real update.exe shows: its window's texts, frame and layout at two screen densities,
// under a code page other than 932, and as each show command asks.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/handles.h"
#include "desktop_input.h"
#include "updater_fixture.h"

namespace {

// The screen density Wine gives the programs started while this lives.
class ScreenDensity {
public:
    explicit ScreenDensity(DWORD pixelsPerInch) { Set(pixelsPerInch); }
    ~ScreenDensity() { Set(96); }
    ScreenDensity(const ScreenDensity&) = delete;
    ScreenDensity& operator=(const ScreenDensity&) = delete;

private:
    static void Set(DWORD pixelsPerInch) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const UniqueRegKey owned(key);
        ASSERT_EQ(RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pixelsPerInch),
                                 sizeof(pixelsPerInch)),
                  ERROR_SUCCESS);
    }
};

struct ExpectedLayout {
    int pixelsPerInch;
    SIZE client;
    RECT label;
    RECT update;
    RECT cancel;
};

void PrintTo(const ExpectedLayout& c, std::ostream* out) { *out << c.pixelsPerInch << " dpi"; }

// The design (a 394 x 100 client; the label at 16,24; buttons of 75 x 25 at 208,56 and 296,56; for a 12-pixel
// "0") scaled by the height "0" has in the window's font (IPA P Gothic, which the test prefix puts in place of
// ＭＳ Ｐゴシック): 13 pixels at 96 pixels per inch, 20 at 144. The label is as large as its text.
const ExpectedLayout kLayouts[] = {
    {96, {427, 108}, {17, 26, 358, 39}, {225, 61, 307, 88}, {321, 61, 402, 88}},
    {144, {657, 167}, {27, 40, 541, 60}, {347, 93, 472, 135}, {493, 93, 618, 135}},
};

void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
    EXPECT_TRUE(EqualRect(&actual, &expected))
        << what << ": (" << actual.left << "," << actual.top << ")-(" << actual.right << "," << actual.bottom
        << ") instead of (" << expected.left << "," << expected.top << ")-(" << expected.right << "," << expected.bottom
        << ")";
}

void ExpectTexts(HWND form) {
    EXPECT_EQ(WindowText(form), kTitle);
    const auto labels = ChildrenOfClass(form, L"Static");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(WindowText(labels[0]), kLabel);
    const auto [update, cancel] = ButtonsOf(form);
    EXPECT_EQ(WindowText(update), L"アップデート");
    EXPECT_EQ(WindowText(cancel), L"中止");
}

class UpdaterLayout : public UpdaterWindow, public testing::WithParamInterface<ExpectedLayout> {};

TEST_P(UpdaterLayout, MatchesTheDesignScaledToTheFont) {
    const ExpectedLayout& expected = GetParam();
    const int pixelsPerInch = expected.pixelsPerInch;
    const ScreenDensity density(pixelsPerInch);
    const RunningUpdater updater(Options());
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    SaveScreenshot(L"window-" + std::to_wstring(pixelsPerInch) + L"dpi", form);

    ExpectTexts(form);
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, expected.client.cx);
    EXPECT_EQ(client.bottom, expected.client.cy);
    ExpectRect(RectInParent(ChildrenOfClass(form, L"Static")[0]), expected.label, "label");
    ExpectRect(RectInParent(ButtonsOf(form).first), expected.update, "Update");
    ExpectRect(RectInParent(ButtonsOf(form).second), expected.cancel, "Cancel");
    EXPECT_TRUE(IsCentredOnScreen(form));
    EXPECT_TRUE(DrawnAsDefault(ButtonsOf(form).first));

    const LONG style = GetWindowLongW(form, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0) << "not a fixed dialog frame";
    EXPECT_TRUE(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) << "an icon in the title bar";

    // No taskbar button of its own: the application's window, of no size, carries the program's.
    const HWND application = updater.ApplicationWindow();
    EXPECT_EQ(GetWindow(form, GW_OWNER), application);
    EXPECT_EQ(WindowText(application), kTitle);
    EXPECT_TRUE(IsWindowVisible(application));
    RECT applicationFrame{};
    GetWindowRect(application, &applicationFrame);
    EXPECT_TRUE(IsRectEmpty(&applicationFrame));
    EXPECT_EQ(GetWindow(application, GW_OWNER), nullptr);

    // Escape does not close the window: a key pressed after it still moves the focus.
    PressKeys("Escape");
    PressKeys("Tab");
    EXPECT_TRUE(WaitUntil([&] { return FocusIn(form) == ButtonsOf(form).second; }))
        << "the window no longer takes keys";
    EXPECT_EQ(updater.WaitForExit(0ms), std::nullopt) << "the program ended";
}

INSTANTIATE_TEST_SUITE_P(Densities, UpdaterLayout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<ExpectedLayout>& info) {
                             return std::to_string(info.param.pixelsPerInch) + "dpi";
                         });

// Run by CTest under LANG=C.UTF-8: the program inherits code page 1252 from this process.
TEST_F(UpdaterWindow, UnderCodePage1252ShowsTheTextsAndFindsTheKey) {
    ASSERT_NE(GetACP(), 932u) << "this test is meant for a system whose ANSI code page is not 932";
    const RunningUpdater updater(Options());
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    ExpectTexts(form);
    PressKeys("Return");

    const HWND dialog = updater.WaitForWindow(kDialogClass);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(WindowText(dialog), kTitle);
    EXPECT_EQ(DialogText(dialog), kFinished);
    EXPECT_EQ(Installed(), kNewInstallation);
    PressKeys("Return");
    EXPECT_EQ(updater.WaitForExit(), 0u);
}

TEST_F(UpdaterWindow, StartsMaximizedWhenAskedTo) {
    LaunchOptions options = Options();
    options.showCommand = SW_SHOWMAXIMIZED;
    const RunningUpdater updater(options);
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    EXPECT_TRUE(IsZoomed(form));
    PressKeys("Tab");
    PressKeys("Return");
    EXPECT_EQ(updater.WaitForExit(), 0u);
}

TEST_F(UpdaterWindow, StartsMinimizedThenRestoresCentred) {
    LaunchOptions options = Options();
    options.showCommand = SW_SHOWMINNOACTIVE;
    const RunningUpdater updater(options);
    ASSERT_TRUE(WaitUntil([&] { return updater.ApplicationWindow() && IsIconic(updater.ApplicationWindow()); }))
        << "not minimized to the taskbar button";
    // Once it waits for input, all it showed at its start is shown: the form is not among it.
    EXPECT_TRUE(updater.WaitForInputIdle()) << "the program never waited for input";
    EXPECT_EQ(updater.FindVisibleWindow(kFormClass), nullptr);

    // What the taskbar button's Restore sends.
    PostMessageW(updater.ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    EXPECT_TRUE(IsCentredOnScreen(form));
    PressKeys("alt+F4");
    EXPECT_EQ(updater.WaitForExit(), 0u);
}

TEST_F(UpdaterWindow, MinimizedFromTheTaskbarRestoresTheFocusedButton) {
    const RunningUpdater updater(Options());
    const HWND form = WaitForReadyForm(updater);
    ASSERT_TRUE(form);
    PressKeys("Tab");
    const HWND cancel = ButtonsOf(form).second;
    ASSERT_TRUE(WaitUntil([&] { return FocusIn(form) == cancel; }));

    PostMessageW(updater.ApplicationWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(updater.ApplicationWindow()) && !IsWindowVisible(form); }));
    PostMessageW(updater.ApplicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitUntil([&] {
        return IsWindowVisible(form) && GetForegroundWindow() == form && FocusIn(form) == cancel;
    })) << "the focus did not return to Cancel";
    PressKeys("Return");
    EXPECT_EQ(updater.WaitForExit(), 0u);
    EXPECT_EQ(Installed(), kOldInstallation);
}

}  // namespace
