#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "format/kit_format.h"

// The kit a program's file carries, read and checked by the rules the program installs by, for the program over
// its one handle and for the kit maker over a file's bytes alike: free of Windows, like the format itself.

// A program's file as the reader asks for it: readAt reads exactly size bytes at offset into buffer and answers
// false when the file ends first; a read that fails throws the caller's own error, which the reader lets through.
struct KitFileBytes {
    std::function<bool(uint64_t offset, void* buffer, size_t size)> readAt;
    uint64_t size = 0;
};

// Where a Windows program's image ends in its file (the end of its last section) and where what is appended to it
// ends: at its Authenticode signature, or at the end of the file.
struct ProgramExtent {
    uint64_t imageEnd = 0;
    uint64_t appendedEnd = 0;
    bool signedFile = false;
};

// Nothing when the file's headers are not a Windows program's, or are cut short.
std::optional<ProgramExtent> ProgramExtentOf(const KitFileBytes& file);

// A program that carries nothing: its file ends with its image, or with the zeros a signing tool puts before the
// signature.
struct PlainProgram {};

// One file a kit carries, at its place in kKitFileNames, which is the order the files are installed in: whole (one
// content, kKitStored or kKitZstandard), or as patches (one kKitZstandardPatch per base, in the table's order).
struct CarriedFile {
    size_t file = 0;
    std::vector<CarriedContent> contents;
};

// Why a kit is refused: the update file whose entry is at fault, or nothing for the kit as a whole (which the
// program names by its own file), and the reason, in a sentence for a publisher.
struct KitDamage {
    std::optional<size_t> file;
    std::string reason;
};

using KitReading = std::variant<PlainProgram, std::vector<CarriedFile>, KitDamage>;

// What the program file carries: nothing, both update files, or damage: a file that is no program, anything after
// the image that is not a kit whole and of the one version there is, or a table that names other files, a file
// twice whole or whole and as patches, a base twice or empty, patches of one file that install different bytes, or
// numbers that its content cannot have. What the contents hold is checked as they are decoded
// (format/frame_decoding.h).
KitReading ReadKit(const KitFileBytes& file);
