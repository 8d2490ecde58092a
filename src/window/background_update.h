#pragma once

#include <windows.h>

#include <string>

#include "common/worker_thread.h"
#include "program/update_log.h"
#include "update/update_steps.h"

// What a background update posts to its window.
inline constexpr UINT kUpdateProgressMessage = WM_APP + 1;  // wParam: the part copied, of kUpdateProgressRange
inline constexpr UINT kUpdateWaitingMessage = WM_APP + 2;   // waiting for another update of the installation
inline constexpr UINT kUpdateEndedMessage = WM_APP + 3;     // call Finish
inline constexpr int kUpdateProgressRange = 1000;

// The update run on a thread of its own, so that the window's thread keeps answering; it tells the window how
// far it is by posted messages and never touches the window itself.
class BackgroundUpdate {
public:
    // Starts the run of the update files in sourceFolder; when it is empty, those the program carries, else those
    // of the current directory (SourceOfUpdate).
    BackgroundUpdate(HWND window, const std::wstring& sourceFolder, const UpdateLog& log);
    // Asks the run to stop, then waits for it to end: stopped, or finished where it was already replacing.
    ~BackgroundUpdate();
    BackgroundUpdate(const BackgroundUpdate&) = delete;
    BackgroundUpdate& operator=(const BackgroundUpdate&) = delete;

    // Asks the run to stop; false once it has begun replacing the installed files and will finish instead.
    bool RequestStop() { return stop_.RequestStop(); }
    // Whether the run was asked to stop before it began replacing.
    bool StopRequested() const { return stop_.StopRequested(); }
    // Once the run has ended: rethrows its error as the run threw it, or returns when it succeeded.
    void Finish();

private:
    StopSwitch stop_;
    WorkerThread worker_;  // last: the run ends before the switch it hears goes
};
