#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/handles.h"
#include "update/kit_format.h"

// Where one update file's content is read from: a file of its own, whole, or a stretch of the program's file.
struct UpdateFile {
    std::wstring name;  // "SCR.ifx", as it is installed
    std::wstring path;  // the file of its own that holds the content; empty for what the program carries
    std::optional<CarriedContent> carried;  // what the program carries whole, or the patch chosen to install
    std::vector<CarriedContent> patches;    // what it carries as patches, one per base, before one is chosen
};

// What the installed file must hold once the update is installed, where the program carries it (whole or as
// patches, which all install the same bytes); nothing for a folder's file.
const CarriedContent* InstalledContentOf(const UpdateFile& file);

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
