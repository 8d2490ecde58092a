// Runs one update of "SCR.ifx" and "MSG.dat", for a test that kills it part way.
// Arguments: the source folder and the target folder (each ending in "\"), the name of an event that it sets
// just before the run starts, and optionally the name of an event that it sets once the first installed file
// is replaced, after which it waits to be killed.
#include <windows.h>

#include "common/app_error.h"
#include "common/handles.h"
#include "update/update_run.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) return 2;
    const UniqueKernelHandle started(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]));
    if (!started) return 3;
    ReplacementSeams seams;
    UniqueKernelHandle between;
    if (argc == 5) {
        between = UniqueKernelHandle(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]));
        if (!between) return 3;
        seams.betweenReplacements = [&between] {
            SetEvent(between.get());
            Sleep(INFINITE);
        };
    }
    if (!SetEvent(started.get())) return 3;
    const SeamsForTest inThisRun(seams);
    try {
        InstallUpdate(FolderSource(argv[1]), argv[2]);
    } catch (const AppError&) {
        return 1;
    }
    return 0;
}
