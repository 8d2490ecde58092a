#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/handles.h"
#include "format/kit_format.h"

// Where one update file comes from: a file of its own in a folder, or what the program carries of it (one content
// whole, or one patch per earlier version, all installing the same bytes). The run makes it the content it stages
// (update/update_content.h).
struct UpdateFile {
    std::wstring name;                    // "SCR.ifx", as it is installed
    std::wstring path;                    // the folder's file; empty for what the program carries
    std::vector<CarriedContent> carried;  // what the program carries of it; empty for a folder's file
};

// What the installed file must hold once the update is installed, where the program carries it; nothing for a
// folder's file.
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
