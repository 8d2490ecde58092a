#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "program/update_log.h"
#include "window/owned_window.h"

class TForm1;

// The program's application object: its title, its own window of no size that owns the form and
// carries the taskbar button, the message loop, and the error box for errors that leave a handler.
class TApplication {
public:
    // log: where a failure is written as it is shown.
    TApplication(HINSTANCE instance, const UpdateLog& log);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void SetTitle(const std::wstring& title);
    const std::wstring& Title() const { return title_; }
    HWND Handle() const { return window_; }
    HINSTANCE Instance() const { return instance_; }

    // Runs an event handler; whatever leaves it is reported (ReportFailure), and the program goes on.
    template <typename Handler>
    void Guard(Handler&& handler) {
        try {
            handler();
        } catch (...) {
            ReportFailure(std::current_exception());
        }
    }

    // The one way the window reports a failure: as a run that fails reports it (FailureOf), in the log and in the
    // error box.
    void ReportFailure(std::exception_ptr error);

    // The error box: the program's windows are disabled while it is up, then the active one is active again.
    void ShowException(const std::wstring& message);

    // Shows mainForm as showCommand asks, runs the message loop until mainForm closes, and returns the exit code.
    int Run(TForm1& mainForm, int showCommand);

private:
    friend LRESULT CALLBACK OwnedWindowProc<TApplication>(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    std::wstring title_;
    TForm1* mainForm_ = nullptr;
    const UpdateLog& log_;
};
