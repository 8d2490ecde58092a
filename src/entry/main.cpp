#include <windows.h>

#include "program/command_line.h"
#include "program/silent_run.h"
#include "program/update_log.h"
#include "window/Unit1.h"
#include "window/application.h"
#include "window/help_box.h"
#include "window/texts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Users start this from a download folder, as administrator: never load a DLL from there.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);

    const CommandLine commandLine = ParseCommandLine(ArgumentsOf(GetCommandLineW()));
    const UpdateLog log(commandLine.logFile);
    log.Started(GetCommandLineW());
    if (commandLine.silent || commandLine.verify) return static_cast<int>(RunSilently(commandLine, log));
    if (commandLine.help) {
        ShowHelpBox(kApplicationTitle);
        return 0;
    }

    TApplication Application(instance);
    Application.SetTitle(kApplicationTitle);
    TForm1 Form1(Application, commandLine, log);
    return Application.Run(Form1, showCommand);
}
