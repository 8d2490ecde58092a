#pragma once

#include <bit>
#include <cstdint>

#include "update/sha256_digest.h"

// The update files a program carries: appended after its image (before an Authenticode signature, which then
// covers them), as a header, a table of the files and their contents:
//   header  "UPDKIT\r\n", format version (uint32, 3), number of files (uint32, 2), length of all of it from the
//           header on, padding included (uint64)
//   table   per file, in any order, each name once: name (16 bytes, ASCII, NUL-padded), offset from the header
//           (uint64), stored size (uint64), installed size (uint64), method (uint32: 0 as it is, 93 one Zstandard
//           frame), zero (uint32), SHA-256
//   then    the files' contents, and zeros up to a multiple of kKitAlignment bytes
// The SHA-256 is of the installed bytes. All numbers little-endian, as the structures below hold them.
static_assert(std::endian::native == std::endian::little);
// The update files, as a kit's table names them and as they are installed, in the order the program installs them,
// whether a kit carries them or a folder holds them: named here only.
inline constexpr const char* kKitFileNames[] = {"SCR.ifx", "MSG.dat"};
inline constexpr char kKitMagic[8] = {'U', 'P', 'D', 'K', 'I', 'T', '\r', '\n'};
inline constexpr uint32_t kKitStored = 0;
inline constexpr uint32_t kKitZstandard = 93;  // the number zip's APPNOTE gives Zstandard
// The one version there is: the first two were never released.
inline constexpr uint32_t kKitVersion = 3;
// Where a kit ends: where an Authenticode signature that follows starts, which adds no padding of its own.
inline constexpr uint64_t kKitAlignment = 8;
// A Zstandard block holds at most 128 KiB, and the densest, one byte repeated, takes 4 bytes with its header.
inline constexpr uint64_t kZstandardMostRatio = 128 * 1024 / 4;
// The largest window a frame may ask for: 8 MiB, which bounds the memory a run takes.
inline constexpr int kZstandardWindowLogMax = 23;

#pragma pack(push, 1)
struct KitHeader {
    char magic[8];
    uint32_t version;
    uint32_t fileCount;
    uint64_t length;
};
struct KitEntry {
    char name[16];
    uint64_t offset;
    uint64_t storedSize;
    uint64_t installedSize;
    uint32_t method;
    uint32_t zero;
    Sha256Digest sha256;
};
#pragma pack(pop)
static_assert(sizeof(KitHeader) == 24 && sizeof(KitEntry) == 80);

// One file's content as a kit carries it: a stretch of the program's file, as it is or compressed, and what the
// installed bytes hash to.
struct CarriedContent {
    uint64_t offset = 0;         // where the stretch starts in the program's file
    uint64_t storedSize = 0;     // the stretch's length
    uint64_t installedSize = 0;  // the installed file's size
    uint32_t method = 0;         // how the stretch holds the installed bytes: kKitStored or kKitZstandard
    Sha256Digest sha256{};       // of the installed bytes
};
