#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>

#include "build_folder.h"
#include "common/handles.h"
#include "common/system_text.h"
#include "installation.h"
#include "product_key.h"
#include "version.h"
#include "window/Unit1.h"
#include "window/application.h"
#include "window/background_update.h"
#include "window/message_boxes.h"
#include "window/message_dialog.h"
#include "window/texts.h"

namespace {

struct PeriodCase {
    const char* name;
    std::wstring message;
    std::wstring shown;
};

void PrintTo(const PeriodCase& c, std::ostream* out) { *out << c.name; }

const PeriodCase kPeriodCases[] = {
    {"Empty", L"", L""},
    {"EndsInPeriod", L"done.", L"done."},
    {"EndsInSpace", L"done ", L"done "},
    {"EndsInExclamation", L"done!", L"done!"},
    {"EndsInComma", L"done,", L"done,"},
    {"EndsInHyphen", L"done-", L"done-"},
    {"EndsInSlash", L"done/", L"done/."},  // "/" sorts just above "."
    {"EndsInLetter", L"done", L"done."},
    {"EndsInDoubleByteCharacter", L"'Path' の取得に失敗しました", L"'Path' の取得に失敗しました."},
    {"EndsInIdeographicFullStop", L"終了しました。", L"終了しました。."},
    {"EndsInHalfWidthKatakana", L"ｱ", L"ｱ."},
};

class ErrorBoxPeriod : public testing::TestWithParam<PeriodCase> {};

TEST_P(ErrorBoxPeriod, IsAddedUnlessTheLastCharacterSortsAtOrBelowIt) {
    EXPECT_EQ(WithClosingPeriod(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorBoxPeriod, testing::ValuesIn(kPeriodCases),
                         [](const testing::TestParamInfo<PeriodCase>& info) { return info.param.name; });

// Wine puts its own "About Wine" item into some system menus; Windows has no such item.
constexpr UINT kWineAboutCommand = SC_SCREENSAVE + 1;

std::set<UINT> SystemMenuCommands(HWND window) {
    const HMENU menu = GetSystemMenu(window, FALSE);
    std::set<UINT> commands;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1) && id != kWineAboutCommand)
            commands.insert(id);  // not a separator or submenu
    }
    return commands;
}

// The form and the application object built in this process, not shown.
class WindowLayer : public testing::Test {
protected:
    ProductKey noProduct_;
    UpdateLog noLog_{L""};
    TApplication application_{GetModuleHandleW(nullptr), noLog_};
    TForm1 form_{(application_.SetTitle(kApplicationTitle), application_), CommandLine{}, noLog_};
};

TEST_F(WindowLayer, SystemMenusHoldOnlyTheirCommands) {
    EXPECT_EQ(SystemMenuCommands(form_.Handle()), (std::set<UINT>{SC_MOVE, SC_CLOSE}));
    EXPECT_EQ(SystemMenuCommands(application_.Handle()), (std::set<UINT>{SC_RESTORE, SC_MINIMIZE, SC_CLOSE}));
}

TEST_F(WindowLayer, ControlsUseTheWindowFontScaledToTheScreen) {
    const int pixelsPerInch = GetDeviceCaps(WindowDC(nullptr).get(), LOGPIXELSY);
    for (const HWND control : {form_.Label1, form_.Button1, form_.Button2}) {
        LOGFONTW font{};
        ASSERT_TRUE(
            GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font));
        EXPECT_STREQ(font.lfFaceName, L"ＭＳ Ｐゴシック");
        EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
        EXPECT_EQ(font.lfHeight, MulDiv(-12, pixelsPerInch, 96));
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_FALSE(font.lfItalic || font.lfUnderline || font.lfStrikeOut);
    }
    EXPECT_EQ(GetClassLongPtrW(form_.Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    EXPECT_FALSE(IsWindowVisible(form_.Handle())) << "shown before the message loop runs";
}

// Moved to a screen of another density, the window makes its font and layout anew for it and takes the place
// Windows suggests, which Windows takes from the size the window asks for: the design (a 394 x 100 client, the
// Cancel button of 75 x 25 at 296,56, for a 12-pixel "0") scaled by the height of "0" in the new font, 13 pixels
// at 96 pixels per inch, 16 at 120, 20 at 144 (IPA P Gothic in place of ＭＳ Ｐゴシック).
struct DensityLayout {
    UINT pixelsPerInch;
    LONG fontHeight;
    SIZE client;
    RECT cancel;
};

const DensityLayout kDensityLayouts[] = {
    {144, -18, {657, 167}, {493, 93, 618, 135}},
    {120, -15, {525, 133}, {395, 75, 495, 108}},
    {96, -12, {427, 108}, {321, 61, 402, 88}},
};

TEST_F(WindowLayer, FollowsAChangeOfScreenDensity) {
    for (const DensityLayout& layout : kDensityLayouts) {
        SCOPED_TRACE(layout.pixelsPerInch);
        SIZE asked{};
        ASSERT_TRUE(
            SendMessageW(form_.Handle(), WM_GETDPISCALEDSIZE, layout.pixelsPerInch, reinterpret_cast<LPARAM>(&asked)));
        const RECT suggested = {40, 30, 40 + asked.cx, 30 + asked.cy};
        SendMessageW(form_.Handle(), WM_DPICHANGED, MAKEWPARAM(layout.pixelsPerInch, layout.pixelsPerInch),
                     reinterpret_cast<LPARAM>(&suggested));

        // The design's client, in the frame the system gives this window at that density.
        RECT frame = {0, 0, layout.client.cx, layout.client.cy};
        AdjustWindowRectExForDpi(&frame, GetWindowLongW(form_.Handle(), GWL_STYLE), FALSE,
                                 GetWindowLongW(form_.Handle(), GWL_EXSTYLE), layout.pixelsPerInch);
        EXPECT_EQ(asked.cx, frame.right - frame.left);
        EXPECT_EQ(asked.cy, frame.bottom - frame.top);
        RECT placed{};
        GetWindowRect(form_.Handle(), &placed);
        EXPECT_TRUE(EqualRect(&placed, &suggested));
        LOGFONTW used{};
        ASSERT_TRUE(
            GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(form_.Button2, WM_GETFONT, 0, 0)), sizeof(used), &used));
        EXPECT_EQ(used.lfHeight, layout.fontHeight);
        RECT cancel{};
        GetWindowRect(form_.Button2, &cancel);
        MapWindowPoints(nullptr, form_.Handle(), reinterpret_cast<POINT*>(&cancel), 2);
        EXPECT_TRUE(EqualRect(&cancel, &layout.cancel))
            << cancel.left << "," << cancel.top << "-" << cancel.right << "," << cancel.bottom;
    }
}

// The message dialog is wide enough for its caption at the system's caption font, close box and frame included,
// however short its text.
const std::wstring kLongCaption = L"ヴァルテナ　アップデート　ヴァルテナ　アップデート";
// A window closed by the system mid-run (the user logging off, say) does not wait for the whole run: the run is
// asked to stop first. Here it meets an installation that another run holds, for which it would wait a minute: the
// run is seen waiting before the window ends it, and it has ended, its last message posted, once the end returns.
TEST(BackgroundUpdateEnd, AsksTheRunToStopBeforeWaitingForIt) {
    constexpr ULONGLONG kLockWaitMs = 60 * 1000;
    const Installation installation;
    UniqueKernelHandle anotherRun = HoldInstallationLock(installation.folders().install);
    ASSERT_TRUE(anotherRun);
    const UpdateLog noLog(L"");
    // Where the run posts its messages, as it posts them to the window.
    const HWND window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window) << GetLastError();
    const auto posted = [window](UINT message) {
        MSG msg{};
        return PeekMessageW(&msg, window, message, message, PM_REMOVE) != FALSE;
    };
    ULONGLONG start = 0;
    {
        const BackgroundUpdate update(window, installation.folders().source, noLog);
        bool waiting = false;
        for (int i = 0; i < 1000 && !(waiting = posted(kUpdateWaitingMessage)); ++i) Sleep(10);
        EXPECT_TRUE(waiting) << "the run never waited for the other run";
        start = GetTickCount64();
    }
    EXPECT_LT(GetTickCount64() - start, kLockWaitMs / 2) << "the end of the window waited for the whole run";
    EXPECT_TRUE(posted(kUpdateEndedMessage)) << "the run had not ended when the window's end returned";
    anotherRun = {};  // its lock file lies in the installation folder while it holds it
    EXPECT_EQ(FolderContents(installation.folders().install), kOldInstallation);
    DestroyWindow(window);
}

struct DialogMeasure {
    LONG width = 0;
    LONG needed = 0;
} measured;

BOOL CALLBACK FindShownDialog(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Measures the dialog while it is up, then closes it as OK would.
void CALLBACK MeasureDialog(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    const UINT density = GetDpiForWindow(dialog);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, density);
    const UniqueGdiObject font(CreateFontIndirectW(&metrics.lfCaptionFont));
    SIZE text{};
    {
        const WindowDC screen(nullptr);
        const SelectedObject selected(screen.get(), font.get());
        GetTextExtentPoint32W(screen.get(), kLongCaption.c_str(), static_cast<int>(kLongCaption.size()), &text);
    }
    RECT frame{};
    RECT client{};
    GetWindowRect(dialog, &frame);
    GetClientRect(dialog, &client);
    measured = {frame.right - frame.left,
                text.cx + GetSystemMetricsForDpi(SM_CXSIZE, density) + (frame.right - frame.left - client.right)};
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(MessageDialog, IsWideEnoughForItsCaption) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, MeasureDialog);
    ShowMessageDialog(nullptr, kLongCaption, L"OK");
    KillTimer(nullptr, timer);
    ASSERT_GT(measured.needed, 0) << "the dialog was not found";
    EXPECT_GE(measured.width, measured.needed);
}

// Moved to a screen of another density while it is up, the dialog takes the message font of that density and
// the place Windows suggests from the size it asks for.
struct DialogAtNewDensity {
    LONG fontHeight = 0;
    LONG expectedFontHeight = 0;
    RECT placed{};
    RECT suggested{};
} atNewDensity;

void CALLBACK MoveDialogToADenserScreen(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    constexpr UINT kDensity = 144;
    SIZE asked{};
    SendMessageW(dialog, WM_GETDPISCALEDSIZE, kDensity, reinterpret_cast<LPARAM>(&asked));
    atNewDensity.suggested = {20, 10, 20 + asked.cx, 10 + asked.cy};
    SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(kDensity, kDensity),
                 reinterpret_cast<LPARAM>(&atNewDensity.suggested));
    GetWindowRect(dialog, &atNewDensity.placed);
    LOGFONTW used{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(GetDlgItem(dialog, IDOK), WM_GETFONT, 0, 0)), sizeof(used),
               &used);
    atNewDensity.fontHeight = used.lfHeight;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, kDensity);
    atNewDensity.expectedFontHeight = metrics.lfMessageFont.lfHeight;
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(MessageDialog, FollowsAChangeOfScreenDensity) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, MoveDialogToADenserScreen);
    ShowMessageDialog(nullptr, L"ヴァルテナ　アップデート", L"アップデートが終了しました。");
    KillTimer(nullptr, timer);
    ASSERT_NE(atNewDensity.expectedFontHeight, 0) << "the dialog was not found";
    EXPECT_EQ(atNewDensity.fontHeight, atNewDensity.expectedFontHeight);
    EXPECT_GT(atNewDensity.suggested.right - atNewDensity.suggested.left, 0) << "the dialog asked for no size";
    EXPECT_TRUE(EqualRect(&atNewDensity.placed, &atNewDensity.suggested));
}

// The resources of the program as built beside this test.
class ProgramResources : public testing::Test {
protected:
    void SetUp() override {
        program_ = LoadLibraryExW((BuildFolder() + L"\\update.exe").c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(program_) << GetLastError();
    }
    void TearDown() override {
        if (program_) FreeLibrary(program_);
    }

    std::string Resource(const wchar_t* name, const wchar_t* type) const {
        const HRSRC found = FindResourceW(program_, name, type);
        if (!found) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(program_, found)));
        return {data, SizeofResource(program_, found)};
    }

    HMODULE program_ = nullptr;
};

TEST_F(ProgramResources, OneIconOf32By32In256Colours) {
    const std::string group = Resource(L"MAINICON", RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u + 14u) << "no MAINICON";
    const auto word = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(group[at]) | static_cast<unsigned char>(group[at + 1])
                                                                                 << 8);
    };
    EXPECT_EQ(word(4), 1u) << "images in the icon";
    EXPECT_EQ(static_cast<unsigned char>(group[6]), 32u);  // width
    EXPECT_EQ(static_cast<unsigned char>(group[7]), 32u);  // height
    EXPECT_EQ(word(6 + 6), 8u) << "bits per pixel";
}

TEST_F(ProgramResources, VersionNamesTheProduct) {
    const std::string version = Resource(MAKEINTRESOURCEW(1), RT_VERSION);
    const std::wstring text(reinterpret_cast<const wchar_t*>(version.data()), version.size() / sizeof(wchar_t));
    EXPECT_NE(text.find(L"ヴァルテナ　アップデート"), std::wstring::npos);
    EXPECT_NE(text.find(L"update.exe"), std::wstring::npos);
}

// The project's version, written once, reaches the version resource's numbers and strings and the manifest.
TEST_F(ProgramResources, VersionIsTheProjectVersion) {
    const std::string projectVersion = UPDATER_VERSION_TEXT;
    unsigned parts[4] = {};
    ASSERT_EQ(std::sscanf(projectVersion.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]), 4);
    const DWORD high = parts[0] << 16 | parts[1];
    const DWORD low = parts[2] << 16 | parts[3];

    const std::string version = Resource(MAKEINTRESOURCEW(1), RT_VERSION);
    const size_t fixedAt = version.find(std::string("\xBD\x04\xEF\xFE", 4));
    ASSERT_NE(fixedAt, std::string::npos) << "no VS_FIXEDFILEINFO";
    VS_FIXEDFILEINFO fixed{};
    ASSERT_LE(fixedAt + sizeof(fixed), version.size());
    std::memcpy(&fixed, version.data() + fixedAt, sizeof(fixed));
    EXPECT_EQ(fixed.dwFileVersionMS, high);
    EXPECT_EQ(fixed.dwFileVersionLS, low);
    EXPECT_EQ(fixed.dwProductVersionMS, high);
    EXPECT_EQ(fixed.dwProductVersionLS, low);

    const std::wstring text(reinterpret_cast<const wchar_t*>(version.data()), version.size() / sizeof(wchar_t));
    const std::wstring versionText(projectVersion.begin(), projectVersion.end());
    for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
        const size_t at = text.find(key);
        ASSERT_NE(at, std::wstring::npos) << testing::PrintToString(std::wstring(key));
        // The value follows its key's NUL and the padding to a 32-bit boundary.
        const size_t value = text.find_first_not_of(L'\0', at + std::wcslen(key));
        EXPECT_EQ(text.substr(value, versionText.size() + 1), versionText + L'\0')
            << testing::PrintToString(std::wstring(key));
    }

    const std::string manifest = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    EXPECT_NE(manifest.find("name=\"Zermik.Valtena.Update\" version=\"" + projectVersion + "\""), std::string::npos);
}

}  // namespace
