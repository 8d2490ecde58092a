#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "build_folder.h"
#include "common/handles.h"

using namespace std::chrono_literals;

struct LaunchOptions {
    std::wstring currentDirectory;
    int showCommand = SW_SHOWNORMAL;
    std::wstring program;    // update.exe beside the tests when empty
    std::wstring arguments;  // after the program's name on its command line
};

// update.exe, started as a user would start it; killed at the end if still running.
class RunningUpdater {
public:
    explicit RunningUpdater(const LaunchOptions& options);
    ~RunningUpdater();
    RunningUpdater(const RunningUpdater&) = delete;
    RunningUpdater& operator=(const RunningUpdater&) = delete;

    // A visible top-level window of the program with this class ("TForm1", or "#32770" for a dialog).
    HWND FindVisibleWindow(const wchar_t* className) const;
    HWND WaitForWindow(const wchar_t* className, std::chrono::milliseconds timeout = 15s) const;
    // The application object's own window, shown or not.
    HWND ApplicationWindow() const;
    // Kills the program, as the task manager or a shutdown does, without waiting for it to end.
    void Kill() const;
    // Whether the program came to wait for input, all its pending input handled, within timeout.
    bool WaitForInputIdle(std::chrono::milliseconds timeout = 10s) const;
    // The exit code, or nothing when the program is still running after timeout.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = 10s) const;
    // As WaitForExit, watching all the while for a visible top-level window of the program: the class of the
    // first one seen goes to shown.
    std::optional<DWORD> WaitForExitWatching(std::wstring& shown, std::chrono::milliseconds timeout) const;

private:
    std::vector<HWND> TopLevelWindows() const;

    UniqueKernelHandle process_;
    DWORD processId_ = 0;
};

// Polls condition until it holds or timeout passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);

std::wstring WindowText(HWND window);
std::wstring ClassOf(HWND window);
// A control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND control);
// The control that has the keyboard focus in window's thread.
HWND FocusIn(HWND window);
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className);
// The texts of a dialog's static controls, without its icon.
std::wstring DialogText(HWND dialog);
bool DialogHasIcon(HWND dialog);
