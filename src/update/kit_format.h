#pragma once

#include <bit>
#include <cstdint>

#include "update/sha256_digest.h"

// The update files a program carries: appended after its image (before an Authenticode signature, which then
// covers them), as a header, a table of the files and their contents:
//   header  "UPDKIT\r\n", format version (uint32, 1 to 3), number of files (uint32, 2), length of all of it from
//           the header on, padding included (uint64)
//   table   per file, in any order, each name once:
//           versions 2 and 3: name (16 bytes, ASCII, NUL-padded), offset from the header (uint64), stored size
//                      (uint64), installed size (uint64), method (uint32: 0 as it is, 8 a zlib stream, and from
//                      version 3 on 93 one Zstandard frame), zero (uint32), SHA-256
//           version 1: name, offset, size (uint64 each, as above), SHA-256; every file as it is
//   then    the files' contents, and zeros up to a multiple of 8 bytes
// The SHA-256 is of the installed bytes. All numbers little-endian, as the structures below hold them.
static_assert(std::endian::native == std::endian::little);
// The files a kit carries, as its table names them; the program installs them in this order.
inline constexpr const char* kKitFileNames[] = {"SCR.ifx", "MSG.dat"};
inline constexpr char kKitMagic[8] = {'U', 'P', 'D', 'K', 'I', 'T', '\r', '\n'};
inline constexpr uint32_t kKitStored = 0;
inline constexpr uint32_t kKitDeflated = 8;
inline constexpr uint32_t kKitZstandard = 93;  // the number zip's APPNOTE gives Zstandard
inline constexpr uint32_t kKitNewestVersion = 3;
// zlib's own bound: a deflate stream never inflates to more than 1032 times its size.
inline constexpr uint64_t kDeflateMostRatio = 1032;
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
struct KitEntryVersion1 {
    char name[16];
    uint64_t offset;
    uint64_t size;
    Sha256Digest sha256;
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
static_assert(sizeof(KitHeader) == 24 && sizeof(KitEntryVersion1) == 64 && sizeof(KitEntry) == 80);
