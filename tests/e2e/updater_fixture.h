#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "desktop_input.h"
#include "installation.h"
#include "running_updater.h"

inline const std::wstring kTitle = L"ヴァルテナ　アップデート";
inline const std::wstring kLabel = L"アップデートを実行するには下のアップデートボタンを押してください。";
inline const std::wstring kFinished = L"アップデートが終了しました。";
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

    Contents Installed() const { return FolderContents(installation_.folders().install); }

    Installation installation_;
};
