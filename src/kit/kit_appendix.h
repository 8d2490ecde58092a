#pragma once

#include <string>
#include <vector>

// An update file to carry: its name (ASCII, at most 16 bytes) and its bytes as they are installed.
struct KitFile {
    std::string name;
    std::string content;
};

// What the kit appends to the program's image (update/kit_format.h, the newest version): the header, the table
// and the files' contents, each one Zstandard frame where that is smaller, else as it is, then the zeros up to a
// multiple of 8 bytes. The same files give the same bytes.
std::string KitAppendix(const std::vector<KitFile>& files);
