#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// How a frame is made: on how many threads (1 or more, which give the same bytes), and whom to tell how many of
// the content's bytes were compressed so far.
struct FrameMaking {
    int threads = 1;
    std::function<void(uint64_t compressed)> progress;
};

// content as one Zstandard frame at level 19 with a window of at most 8 MiB, the largest the program decodes.
std::string ZstandardFrame(std::string_view content, const FrameMaking& making);
// content as one Zstandard frame at level 19 made against base as its prefix, with the window Zstandard's own
// --patch-from asks: the power of two above content's size, through which all of base stays in reach.
std::string ZstandardPatch(std::string_view content, std::string_view base, const FrameMaking& making);
