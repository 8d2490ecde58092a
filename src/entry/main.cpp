#include <windows.h>

#include "common/redirection_guard.h"
#include "program/command_line.h"
#include "program/exit_boundary.h"
#include "program/silent_run.h"
#include "program/update_log.h"
#include "window/Unit1.h"
#include "window/application.h"
#include "window/message_boxes.h"
#include "window/texts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Users start this from a download folder, as administrator: never load a DLL from there.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    const bool redirectionGuarded = TurnOnRedirectionGuard();

    ExitBoundary boundary;
    return static_cast<int>(boundary.Run([&]() -> DWORD {
        const CommandLine commandLine = ParseCommandLine(ArgumentsOf(GetCommandLineW()));
        const UpdateLog& log = boundary.OpenLog(commandLine.logFile);
        log.Started(GetCommandLineW());
        log.RedirectionGuard(redirectionGuarded);
        if (commandLine.silent || commandLine.verify) return RunSilently(commandLine, log);
        boundary.ShowWith([](const std::wstring& message) { ShowErrorBox(nullptr, kApplicationTitle, message); });
        if (commandLine.help) {
            ShowHelpBox(kApplicationTitle);
            return 0;
        }

        TApplication Application(instance, log);
        Application.SetTitle(kApplicationTitle);
        TForm1 Form1(Application, commandLine, log);
        return static_cast<DWORD>(Application.Run(Form1, showCommand));
    }));
}
