// Runs one replacement of "SCR.ifx" and "MSG.dat", for a test that kills it part way.
// Arguments: the source folder and the target folder (each ending in "\"), and the name of an event
// that it sets just before the run starts.
#include <windows.h>

#include <string_view>

#include "common/app_error.h"
#include "common/handles.h"
#include "update/staged_replacement.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const UniqueKernelHandle started(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]));
    if (!started || !SetEvent(started.get())) return 3;
    constexpr std::wstring_view kNames[] = {L"SCR.ifx", L"MSG.dat"};
    try {
        ReplaceAsOne(argv[1], argv[2], kNames);
    } catch (const AppError&) {
        return 1;
    }
    return 0;
}
