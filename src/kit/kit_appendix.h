#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/zstandard_frame.h"

// An update file to carry: its name (ASCII, at most 16 bytes), its bytes as they are installed, and the earlier
// versions it is patched from (none: it is carried whole).
struct KitFile {
    std::string name;
    std::string content;
    std::vector<std::string> bases;
};

// How a kit is made: on how many threads, and whom to tell of each content (what: a file's name, and for a patch
// the number of its base from 1) as it is made, and once it is made.
struct KitMaking {
    int threads = 1;
    std::function<void(const std::string& what, uint64_t compressed, uint64_t total)> progress;
    std::function<void(const std::string& what, uint64_t total, uint64_t stored)> made;
};

// What the kit appends to the program's image (format/kit_format.h, the newest version): the header, the table
// and the contents, then the zeros up to a multiple of 8 bytes. A file with no bases is one Zstandard frame where
// that is smaller, else as it is; else one patch per distinct base. The same files give the same bytes, on any
// number of threads.
std::string KitAppendix(const std::vector<KitFile>& files, const KitMaking& making);
