#pragma once

#include <string>
#include <string_view>

// content as one Zstandard frame at level 19 with a window of at most 8 MiB, the largest the program decodes.
std::string ZstandardFrame(std::string_view content);
