#pragma once

#include <cstdint>
#include <string_view>

// Where a Windows program's image ends in its file (the end of its last section: what follows is appended to it)
// and where its Authenticode signature starts, if it has one.
struct ProgramImage {
    uint64_t imageEnd = 0;
    uint64_t signatureAt = 0;  // 0: not signed
};

// The image of the program file's bytes; throws KitMakerError when they are not a Windows program.
ProgramImage ProgramImageOf(std::string_view file, std::string_view name);
