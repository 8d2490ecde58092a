#include "kit/kit_table.h"

#include <algorithm>
#include <cstring>

#include "kit/kit_maker_error.h"
#include "kit/program_image.h"
#include "update/kit_format.h"

namespace {

template <typename T>
T ReadAt(std::string_view bytes, uint64_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

KitTableRow RowOf(const KitEntry& entry, uint64_t kitAt) {
    return {std::string(entry.name, strnlen(entry.name, sizeof(entry.name))),
            kitAt + entry.offset,
            entry.storedSize,
            entry.installedSize,
            entry.method,
            entry.sha256};
}

std::vector<KitTableRow> RowsOf(std::string_view bytes, uint64_t kitAt, uint32_t count, std::string_view name) {
    const uint64_t tableAt = kitAt + sizeof(KitHeader);
    if (count > (bytes.size() - tableAt) / sizeof(KitEntry))
        throw KitMakerError(std::string(name) + " is cut short in its table");
    std::vector<KitTableRow> rows;
    for (uint32_t i = 0; i < count; ++i)
        rows.push_back(RowOf(ReadAt<KitEntry>(bytes, tableAt + i * sizeof(KitEntry)), kitAt));
    return rows;
}

}  // namespace

std::vector<KitTableRow> KitTableOf(std::string_view bytes, std::string_view name) {
    const ProgramImage image = ProgramImageOf(bytes, name);
    const uint64_t end = image.signatureAt != 0 ? std::min<uint64_t>(image.signatureAt, bytes.size()) : bytes.size();
    if (image.imageEnd >= end) throw KitMakerError(std::string(name) + " carries nothing");
    if (end - image.imageEnd < sizeof(KitHeader)) throw KitMakerError(std::string(name) + " is cut short");
    const auto header = ReadAt<KitHeader>(bytes, image.imageEnd);
    if (std::memcmp(header.magic, kKitMagic, sizeof(kKitMagic)) != 0)
        throw KitMakerError(std::string(name) + " carries something that is not a kit");
    const std::string_view kit = bytes.substr(0, end);
    if (header.version == kKitVersion) return RowsOf(kit, image.imageEnd, header.fileCount, name);
    throw KitMakerError(std::string(name) + " is a kit of format version " + std::to_string(header.version) +
                        ", which this maker does not read");
}

std::string TableLine(const KitTableRow& row) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digest;
    for (const uint8_t byte : row.sha256) digest += {kHex[byte >> 4], kHex[byte & 15]};
    return row.name + " " + std::to_string(row.offset) + " " + std::to_string(row.storedSize) + " " +
           std::to_string(row.installedSize) + " " + std::to_string(row.method) + " " + digest;
}
