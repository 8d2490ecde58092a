// Hashes a file with the program's SHA-256, read as the update run reads it, and prints the milliseconds taken.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "common/app_error.h"
#include "common/handles.h"
#include "update/sha256.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: hash_bench FILE\n");
        return 2;
    }
    constexpr DWORD kChunkBytes = 256 * 1024;
    const UniqueFile file(CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return 1;
    const auto chunk = std::make_unique<char[]>(kChunkBytes);
    const auto start = std::chrono::steady_clock::now();
    try {
        Sha256 hash;
        DWORD read = 0;
        while (ReadFile(file.get(), chunk.get(), kChunkBytes, &read, nullptr) && read > 0) hash.Add(chunk.get(), read);
        const Sha256Digest digest = hash.Finish();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%.1f %02x%02x%02x%02x\n", elapsed.count(), digest[0], digest[1], digest[2], digest[3]);
    } catch (const AppError& e) {
        std::fwprintf(stderr, L"%ls\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
