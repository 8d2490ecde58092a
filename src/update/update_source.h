#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/handles.h"
#include "update/sha256_digest.h"

// An update file's content as the program itself carries it: a stretch of its own file, as it is or compressed,
// and what the installed bytes hash to.
struct CarriedContent {
    uint64_t offset = 0;         // where the stretch starts in the program's file
    uint64_t storedSize = 0;     // the stretch's length
    uint64_t installedSize = 0;  // the installed file's size
    uint32_t method = 0;         // how the stretch holds the installed bytes: the kit's method (kit_format.h)
    Sha256Digest sha256{};       // of the installed bytes
};

// Where one update file's content is read from: a file of its own, whole, or a stretch of the program's file.
struct UpdateFile {
    std::wstring name;  // "SCR.ifx", as it is installed
    std::wstring path;  // the file of its own that holds the content; empty for what the program carries
    std::optional<CarriedContent> carried;
};

// Where an update comes from: a folder that holds its files, or the program's own file that carries them.
// The run, its progress, its stop and its checks are the same for both.
struct UpdateSource {
    std::wstring place;             // the folder (ending in "\") or the program's file: what the log names
    std::vector<UpdateFile> files;  // in the order they are installed
    UniqueFile program;             // the program's file, proven and open, where it carries the files
};

// The name of the update file that kKitFileNames lists at index, as the system takes names.
std::wstring UpdateFileName(size_t index);

// The update files of folder (ending in "\").
UpdateSource FolderSource(const std::wstring& folder);
