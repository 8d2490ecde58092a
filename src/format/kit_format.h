#pragma once

#include <bit>
#include <cstdint>

#include "format/sha256_digest.h"

// The update files a program carries: appended after its image (before an Authenticode signature, which then
// covers them), as a header, a table of the files and their contents:
//   header  "UPDKIT\r\n", format version (uint32, 4), number of entries in the table (uint32), length of all of it
//           from the header on, padding included (uint64)
//   table   per entry, in any order: name (16 bytes, ASCII, NUL-padded), offset from the header (uint64), stored
//           size (uint64), installed size (uint64), method (uint32: 0 as it is, 93 one Zstandard frame, 193 one
//           Zstandard frame made against an earlier version of the file), zero (uint32), SHA-256, base size
//           (uint64), base SHA-256
//   then    the contents, and zeros up to a multiple of kKitAlignment bytes
// Each update file has one entry that carries it whole (method 0 or 93, base size and SHA-256 zero), or one entry
// per earlier version it can be made from (method 193, at most kKitMostBases, each base once, none empty), all
// naming the same installed size and SHA-256. The SHA-256 is of the installed bytes; the base's, of the earlier
// version's bytes, which the frame takes as its prefix. All numbers little-endian, as the structures below hold them.
static_assert(std::endian::native == std::endian::little);
// The update files, as a kit's table names them and as they are installed, in the order the program installs them,
// whether a kit carries them or a folder holds them: named here only.
inline constexpr const char* kKitFileNames[] = {"SCR.ifx", "MSG.dat"};
inline constexpr char kKitMagic[8] = {'U', 'P', 'D', 'K', 'I', 'T', '\r', '\n'};
inline constexpr uint32_t kKitStored = 0;
inline constexpr uint32_t kKitZstandard = 93;        // the number zip's APPNOTE gives Zstandard
inline constexpr uint32_t kKitZstandardPatch = 193;  // 93 against a base: a number zip's APPNOTE does not use
// The one version there is: a program reads only the kit its own maker wrote. 3 carried no patches.
inline constexpr uint32_t kKitVersion = 4;
// How many earlier versions a file may be patched from.
inline constexpr uint32_t kKitMostBases = 16;
// Where a kit ends: where an Authenticode signature that follows starts, which adds no padding of its own.
inline constexpr uint64_t kKitAlignment = 8;
// A Zstandard block holds at most 128 KiB, and the densest, one byte repeated, takes 4 bytes with its header.
inline constexpr uint64_t kZstandardMostRatio = 128 * 1024 / 4;
// The largest window a whole file's frame may ask for: 8 MiB, which bounds the memory a run takes. A patch's frame
// may ask for a window up to twice the larger of its base and its file, which the maker's, as Zstandard's own
// --patch-from, rounds up to a power of two to reach all of the base throughout the file.
inline constexpr int kZstandardWindowLogMax = 23;

#pragma pack(push, 1)
struct KitHeader {
    char magic[8];
    uint32_t version;
    uint32_t entryCount;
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
    uint64_t baseSize;
    Sha256Digest baseSha256;
};
#pragma pack(pop)
static_assert(sizeof(KitHeader) == 24 && sizeof(KitEntry) == 120);

// The earlier version of a file that a patch is made against: its size and SHA-256.
struct KitBase {
    uint64_t size = 0;
    Sha256Digest sha256{};
    bool operator==(const KitBase&) const = default;
};

// One file's content as a kit carries it: a stretch of the program's file, as it is, compressed or a patch, and
// what the installed bytes hash to.
struct CarriedContent {
    uint64_t offset = 0;         // where the stretch starts in the program's file
    uint64_t storedSize = 0;     // the stretch's length
    uint64_t installedSize = 0;  // the installed file's size
    uint32_t method = 0;         // how the stretch holds the installed bytes: kKitStored, kKitZstandard(Patch)
    Sha256Digest sha256{};       // of the installed bytes
    KitBase base;                // for a patch, what it is made against
};
