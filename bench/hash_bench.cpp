// Hashes a file with the program's SHA-256, read in the update run's chunks, and prints the milliseconds taken.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "common/app_error.h"
#include "common/handles.h"
#include "update/sha256.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: hash_bench FILE\n");
        return 2;
    }
    const UniqueFile file(CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return 1;
    const auto start = std::chrono::steady_clock::now();
    try {
        const std::optional<Sha256Digest> digest = Sha256OfFile(file.get());
        if (!digest) return 1;
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%.1f %02x%02x%02x%02x\n", elapsed.count(), (*digest)[0], (*digest)[1], (*digest)[2], (*digest)[3]);
    } catch (const AppError& e) {
        std::fwprintf(stderr, L"%ls\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
