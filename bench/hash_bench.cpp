// Hashes files with the program's SHA-256, each read whole in the update run's chunks, and prints the
// milliseconds taken for all of them.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "common/app_error.h"
#include "common/handles.h"
#include "update/sha256.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: hash_bench FILE...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        for (int i = 1; i < argc; ++i) {
            const UniqueFile file(CreateFileW(argv[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            if (!file) return 1;
            Sha256OfFile(file.get(), argv[i]);
        }
    } catch (const AppError& e) {
        std::fwprintf(stderr, L"%ls\n", e.Message().c_str());
        return 1;
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", elapsed.count());
    return 0;
}
