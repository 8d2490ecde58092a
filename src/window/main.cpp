#include <windows.h>

#include "window/Unit1.h"
#include "window/application.h"
#include "window/texts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // Users start this from a download folder, as administrator: never load a DLL from there.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);

    TApplication Application(instance);
    Application.SetTitle(kApplicationTitle);
    TForm1 Form1(Application);
    return Application.Run(Form1, showCommand);
}
