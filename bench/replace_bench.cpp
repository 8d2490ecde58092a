// Times one update run of "SCR.ifx" and "MSG.dat" (lock, repair, checks, replacement) from inside the
// process, so that Wine's start is not counted. Arguments: the source folder (ending in "\") or a kit, and the target
// folder (ending in "\").
// Prints the milliseconds the replacement took and the process's peak working set in bytes.
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "common/app_error.h"
#include "common/handles.h"
#include "update/carried_update.h"
#include "update/update_run.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fwprintf(stderr, L"usage: replace_bench SOURCE\\|KIT.exe TARGET\\\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        // A folder that holds the update, or a program that carries it.
        const std::wstring source = argv[1];
        if (source.ends_with(L"\\")) {
            InstallUpdate(FolderSource(source), argv[2]);
        } else {
            UniqueFile kit(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            const std::optional<UpdateSource> carried = CarriedSource(std::move(kit), source);
            if (!carried) throw AppError(source + L" carries nothing", kExitFailed);
            InstallUpdate(*carried, argv[2]);
        }
    } catch (const AppError& e) {
        std::fwprintf(stderr, L"update run failed: %ls\n", e.Message().c_str());
        return 1;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory))) return 1;
    std::printf("%.1f %zu\n", elapsed.count(), static_cast<size_t>(memory.PeakWorkingSetSize));
    return 0;
}
