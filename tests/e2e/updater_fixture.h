#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "build_folder.h"
#include "desktop_input.h"
#include "installation.h"
#include "running_updater.h"

inline const std::wstring kTitle = L"ヴァルテナ　アップデート";
inline const std::wstring kLabel = L"アップデートを実行するには下のアップデートボタンを押してください。";
inline const std::wstring kFinished = L"アップデートが終了しました。";
inline const std::wstring kHelp =
    L"使い方: update.exe [/silent] [/source=フォルダー] [/log=ファイル] [/verify]\n"
    L"\n"
    L"/silent\n"
    L"　画面を表示せずにアップデートし、結果を終了コードで返します。\n"
    L"/source=フォルダー\n"
    L"　アップデートファイルをこのフォルダーから読み込みます。\n"
    L"　指定しないときはこのプログラムに含まれるファイルを、含まれていなければ現在のフォルダーのファイルを使います。\n"
    L"/log=ファイル\n"
    L"　実行の記録をこのファイルに追記します (UTF-8)。\n"
    L"/verify\n"
    L"　インストールされているファイルがこのプログラムに含まれるファイルと同じかを調べ、結果を終了コードで返します (0: "
    L"同じ、1: 異なる)。\n"
    L"/?\n"
    L"　この説明を表示します。\n"
    L"\n"
    L"終了コード:\n"
    L"0　アップデートが終了しました。\n"
    L"2　アップデートファイルが見つかりません。\n"
    L"1605　製品がインストールされていません。\n"
    L"1610　インストール先の設定が不正です。\n"
    L"1618　別のアップデートが実行中です。後でもう一度実行してください。\n"
    L"1392　アップデートが壊れています。ダウンロードし直してください。\n"
    L"1642　インストールされているバージョン用のアップデートではありません。フルアップデートをダウンロードしてください。\n"
    L"1604　アップデートに失敗し、元に戻せませんでした。もう一度実行すると元に戻ります。\n"
    L"1639　コマンドラインが不正です。\n"
    L"その他　コピーに失敗したときのシステムのエラーコードです。インストール先は変更されません。";
inline constexpr wchar_t kFormClass[] = L"TForm1";
inline constexpr wchar_t kDialogClass[] = L"#32770";

// The form's buttons, in tab order.
inline std::pair<HWND, HWND> ButtonsOf(HWND form) {
    const auto buttons = ChildrenOfClass(form, L"Button");
    EXPECT_EQ(buttons.size(), 2u);
    return buttons.size() == 2 ? std::pair(buttons[0], buttons[1]) : std::pair<HWND, HWND>();
}

// Centred on the primary screen in whole pixels, never above or left of it.
inline bool IsCentredOnScreen(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG left = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
    const LONG top = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
    return frame.left == std::max<LONG>(0, left) && frame.top == std::max<LONG>(0, top);
}

inline bool DrawnAsDefault(HWND button) {
    return (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// The kits tests/make_test_kits.sh makes for the kit tests.
inline std::wstring Kits() { return BuildFolder() + L"\\kits"; }

// The longest a run without a window may take: a silent run waits up to a minute for another run.
inline constexpr auto kRunWithoutAWindowTimeout = 100s;

// Starts update.exe as options say and waits for its end; its exit code, or STILL_ACTIVE when it did not end.
// Fails the test if a window of the program became visible at any moment.
inline DWORD RunWithoutAWindow(const LaunchOptions& options) {
    const RunningUpdater updater(options);
    std::wstring shown;
    const auto code = updater.WaitForExitWatching(shown, kRunWithoutAWindowTimeout);
    EXPECT_EQ(shown, L"") << "a window of the program became visible";
    EXPECT_TRUE(code) << "the program did not end";
    return code.value_or(STILL_ACTIVE);
}

class UpdaterWindow : public testing::Test {
protected:
    LaunchOptions Options() const { return {installation_.folders().source, SW_SHOWNORMAL, {}, {}}; }

    // Waits for the window to be up, active and focused on its first button.
    HWND WaitForReadyForm(const RunningUpdater& updater) const {
        const HWND form = updater.WaitForWindow(kFormClass);
        EXPECT_TRUE(form) << "the window did not appear";
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == form && FocusIn(form) == ButtonsOf(form).first; }))
            << "the window is not active with the focus on Update";
        // Wine drops the press (not the release) of the first key that reaches a newly started program;
        // a lone Shift, which the window ignores, takes that place.
        PressKeys("shift");
        return form;
    }

    // Update with Enter; the completion dialog, dismissed with Enter, ends the program.
    void UpdateWithTheWindow(const RunningUpdater& updater, std::chrono::milliseconds timeout = 15s) const {
        ASSERT_TRUE(WaitForReadyForm(updater));
        PressKeys("Return");
        const HWND dialog = updater.WaitForWindow(kDialogClass, timeout);
        ASSERT_TRUE(dialog) << "no completion dialog";
        EXPECT_EQ(DialogText(dialog), kFinished);
        PressKeys("Return");
        EXPECT_EQ(updater.WaitForExit(), 0u);
    }

    Contents Installed() const { return FolderContents(installation_.folders().install); }

    Installation installation_;
};
