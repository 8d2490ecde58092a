#include "running_updater.h"

#include <gtest/gtest.h>

#include <thread>

#include "process_start.h"

namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

}  // namespace

RunningUpdater::RunningUpdater(const LaunchOptions& options) {
    const std::wstring program = options.program.empty() ? BuildFolder() + L"\\update.exe" : options.program;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!options.arguments.empty()) commandLine += L" " + options.arguments;

    STARTUPINFOW startup{};
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(options.showCommand);
    StartedProcess started = StartProcess(program.c_str(), commandLine, options.currentDirectory.c_str(), startup);
    EXPECT_TRUE(started.process) << "cannot start update.exe: " << GetLastError();
    process_ = std::move(started.process);
    processId_ = started.id;
}

RunningUpdater::~RunningUpdater() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 5000);
    }
}

void RunningUpdater::Kill() const {
    if (process_) TerminateProcess(process_.get(), 1);
}

std::vector<HWND> RunningUpdater::TopLevelWindows() const {
    std::vector<HWND> all;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
    std::vector<HWND> ours;
    for (const HWND window : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId_) ours.push_back(window);
    }
    return ours;
}

HWND RunningUpdater::FindVisibleWindow(const wchar_t* className) const {
    for (const HWND window : TopLevelWindows()) {
        if (IsWindowVisible(window) && ClassOf(window) == className) return window;
    }
    return nullptr;
}

HWND RunningUpdater::WaitForWindow(const wchar_t* className, std::chrono::milliseconds timeout) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindVisibleWindow(className)) != nullptr; }, timeout);
    return found;
}

HWND RunningUpdater::ApplicationWindow() const {
    for (const HWND window : TopLevelWindows()) {
        if (ClassOf(window) == L"TApplication") return window;
    }
    return nullptr;
}

bool RunningUpdater::WaitForInputIdle(std::chrono::milliseconds timeout) const {
    return process_ && ::WaitForInputIdle(process_.get(), static_cast<DWORD>(timeout.count())) == 0;
}

std::optional<DWORD> RunningUpdater::WaitForExit(std::chrono::milliseconds timeout) const {
    if (!process_ || WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

std::optional<DWORD> RunningUpdater::WaitForExitWatching(std::wstring& shown, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Often enough to see a window that stays up for a moment, seldom enough to leave the processor to the program.
    while (process_ && WaitForSingleObject(process_.get(), 20) == WAIT_TIMEOUT) {
        for (const HWND window : TopLevelWindows()) {
            if (shown.empty() && IsWindowVisible(window)) shown = ClassOf(window);
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    }
    return WaitForExit(0ms);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    const int length = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return {text, static_cast<size_t>(length)};
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return {name, static_cast<size_t>(length)};
}

RECT RectInParent(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HWND FocusIn(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (_wcsicmp(ClassOf(child).c_str(), className) == 0) children.push_back(child);
    }
    return children;
}

bool DialogHasIcon(HWND dialog) {
    for (const HWND child : ChildrenOfClass(dialog, L"Static")) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return true;
    }
    return false;
}

std::wstring DialogText(HWND dialog) {
    std::wstring text;
    for (const HWND child : ChildrenOfClass(dialog, L"Static")) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) text += WindowText(child);
    }
    return text;
}
