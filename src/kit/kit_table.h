#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/sha256_digest.h"

// One file of a kit's table, as a publisher checks it.
struct KitTableRow {
    std::string name;
    uint64_t offset = 0;  // in the kit's file
    uint64_t storedSize = 0;
    uint64_t installedSize = 0;
    uint32_t method = 0;
    Sha256Digest sha256{};
};

// The table of the kit whose file holds bytes, of any format version; throws KitMakerError when the file
// carries nothing, is cut short before the end of its table, or is of a version this maker does not know.
std::vector<KitTableRow> KitTableOf(std::string_view bytes, std::string_view name);
// A row as a line: name, offset, stored size, installed size, method, SHA-256 in hexadecimal.
std::string TableLine(const KitTableRow& row);
