#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/handles.h"
#include "program/command_line.h"
#include "program/update_log.h"
#include "window/background_update.h"
#include "window/form_layout.h"
#include "window/owned_window.h"

class TApplication;

// The updater window: one line of instruction, Update and Cancel.
class TForm1 {
public:
    // Builds the window and its controls, then runs FormCreate; the window is not shown yet. The command line
    // may name the folder of the update files; log is written as the update runs.
    TForm1(TApplication& application, const CommandLine& commandLine, const UpdateLog& log);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return window_; }
    // Shows the window, centred on the primary screen, as showCommand asks.
    void Show(int showCommand);
    void Hide();
    // Closes the window once the current message is handled; that ends the program.
    void Close();
    // Handles the window's keys ahead of the controls; true when message was one of them.
    bool HandleDialogKey(const MSG& message);

    std::wstring GetInstPath();
    void FormCreate(HWND sender);
    void Button1Click(HWND sender);
    void Button2Click(HWND sender);

    // The controls, not owned: the window destroys them with itself.
    HWND Label1 = nullptr;
    HWND Button1 = nullptr;
    HWND Button2 = nullptr;

private:
    friend LRESULT CALLBACK OwnedWindowProc<TForm1>(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // The font and every control's place for a screen of density.
    void LayOut(UINT density);
    void SetLabelText(const wchar_t* text);
    // While an update runs: its texts, the progress bar and the wait cursor; at rest: the window as designed.
    void ShowUpdating();
    void ShowAtRest();
    void SetCursorOverWindow(const wchar_t* cursorName) const;
    // Asks a running update to stop; once it has, UpdateEnded closes the window. Once it is replacing, the run
    // finishes instead.
    void StopUpdate();
    void UpdateEnded();
    // The label's colours: the window text on the dialog face; returns the face's brush.
    HBRUSH LabelColours(HDC dc) const;
    // The close box, Alt+F4 or the system: the window closes, unless an update runs, which is asked to stop.
    void CloseRequested();
    // While an update runs, the wait cursor over the whole window; false at rest.
    bool ShowWaitCursor() const;
    void MoveFocus(int step);
    void MarkFocusedButton(HWND button);
    SIZE WindowSize() const;

    TApplication& application_;
    CommandLine commandLine_;
    const UpdateLog& log_;
    UniqueGdiObject font_;
    FormLayout layout_{};
    std::unique_ptr<BackgroundUpdate> update_;  // while an update runs
    HWND progressBar_ = nullptr;                // not owned: the window destroys it with itself
    UINT density_ = 0;                          // pixels per inch of the screen the window is laid out for
    const wchar_t* labelText_ = nullptr;        // what Label1 shows
    HWND window_ = nullptr;
    HWND lastFocused_ = nullptr;  // the button that gets the focus when the window is activated
};
