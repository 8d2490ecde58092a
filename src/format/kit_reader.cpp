#include "format/kit_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kFileCount = std::size(kKitFileNames);
// Authenticode places the signature at a multiple of 8 bytes, after zeros where the file did not end on one; the
// maker pads a kit to one, so that nothing comes between a kit and a signature.
constexpr uint64_t kSignatureAlignment = kKitAlignment;

// The fields read, as the PE format places them.
constexpr uint16_t kDosMagic = 0x5A4D;            // "MZ"
constexpr uint64_t kNewHeaderOffsetAt = 0x3C;     // in the DOS header
constexpr uint32_t kPeSignature = 0x00004550;     // "PE\0\0"
constexpr uint64_t kFileHeaderBytes = 20;         // after the signature
constexpr uint64_t kSectionCountAt = 2;           // in the file header
constexpr uint64_t kOptionalHeaderSizeAt = 16;    // in the file header
constexpr uint16_t kMagic64 = 0x20B;              // the optional header's, PE32+
constexpr uint64_t kDirectoriesAt32 = 96;         // in the optional header, PE32
constexpr uint64_t kDirectoriesAt64 = 112;        // in the optional header, PE32+
constexpr uint64_t kSecurityDirectoryAt = 4 * 8;  // in the directories: the certificate table, a file offset
constexpr uint64_t kSectionHeaderBytes = 40;
constexpr uint64_t kRawSizeAt = 16;     // in a section header
constexpr uint64_t kRawPointerAt = 20;  // in a section header

// Reads a value as the file holds it, little-endian as the host; false when the file ends first.
template <typename T>
bool Read(const KitFileBytes& file, uint64_t offset, T& value) {
    return file.readAt(offset, &value, sizeof(value));
}

template <typename T>
T FieldAt(const unsigned char* bytes, uint64_t offset) {
    T value{};
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

// Whether what follows from on is no more than the zeros a signing tool puts before the signature.
bool IsSignaturePadding(const KitFileBytes& file, const ProgramExtent& extent, uint64_t from) {
    if (from == extent.appendedEnd) return true;
    if (!extent.signedFile || extent.appendedEnd - from >= kSignatureAlignment) return false;
    char bytes[kSignatureAlignment] = {};
    const auto count = static_cast<size_t>(extent.appendedEnd - from);
    return file.readAt(from, bytes, count) && std::all_of(bytes, bytes + count, [](char b) { return b == 0; });
}

// Which update file an entry names, its name padded with NULs; nothing for any other name.
std::optional<size_t> UpdateFileIndex(const KitEntry& entry) {
    for (size_t i = 0; i < kFileCount; ++i) {
        char expected[sizeof(entry.name)] = {};
        std::strncpy(expected, kKitFileNames[i], sizeof(expected));
        if (std::memcmp(entry.name, expected, sizeof(expected)) == 0) return i;
    }
    return std::nullopt;
}

// Why an entry's numbers cannot describe content that lies within the kit, after its table, and that its method
// can carry; nothing when they can. Compared by subtraction, so that no sum of hostile numbers wraps.
std::optional<std::string> UncarriableBecause(const KitEntry& entry, uint64_t tableEnd, uint64_t kitLength) {
    if (entry.offset < tableEnd) return "its content starts inside the kit's header or table";
    if (entry.offset > kitLength || entry.storedSize > kitLength - entry.offset)
        return "its content runs past the end of the kit";
    if (entry.zero != 0) return "its entry's reserved field is not zero";
    const bool patch = entry.method == kKitZstandardPatch;
    if (!patch && (entry.baseSize != 0 || entry.baseSha256 != Sha256Digest{}))
        return "it is carried whole, yet its entry names a base";
    if (patch && entry.baseSize == 0) return "it is a patch against an empty base";
    switch (entry.method) {
    case kKitStored:
        if (entry.storedSize != entry.installedSize) return "it is stored as it is, yet its two sizes differ";
        return std::nullopt;
    case kKitZstandard:
    case kKitZstandardPatch:
        if (entry.installedSize / kZstandardMostRatio > entry.storedSize)
            return "its installed size is more than " + std::to_string(kZstandardMostRatio) +
                   " times what a Zstandard frame of its stored size can hold";
        return std::nullopt;
    default:
        return "its method " + std::to_string(entry.method) + " is none the program reads";
    }
}

KitDamage WholeKit(std::string reason) { return {std::nullopt, std::move(reason)}; }

// Why content cannot join the entries already read for the file at index; nothing when it can: a file is carried
// whole once, or as patches, each from a base of its own, all installing the same bytes.
std::optional<KitDamage> UnjoinableBecause(size_t index, const std::vector<CarriedContent>& read,
                                           const CarriedContent& content) {
    if (read.empty()) return std::nullopt;
    if (read.front().method != kKitZstandardPatch || content.method != kKitZstandardPatch)
        return WholeKit(std::string("has a table that names ") + kKitFileNames[index] + " twice");
    if (read.size() == kKitMostBases)
        return KitDamage{index, "it is carried as more than " + std::to_string(kKitMostBases) + " patches"};
    if (content.installedSize != read.front().installedSize || content.sha256 != read.front().sha256)
        return KitDamage{index, "its patches install different bytes"};
    for (const CarriedContent& each : read) {
        if (each.base == content.base) return KitDamage{index, "the table names a patch of it against one base twice"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProgramExtent> ProgramExtentOf(const KitFileBytes& file) {
    uint16_t dosMagic = 0;
    uint32_t peAt = 0;
    uint32_t signature = 0;
    unsigned char header[kFileHeaderBytes];
    if (!Read(file, 0, dosMagic) || dosMagic != kDosMagic || !Read(file, kNewHeaderOffsetAt, peAt) ||
        !Read(file, peAt, signature) || signature != kPeSignature ||
        !file.readAt(peAt + sizeof(signature), header, sizeof(header))) {
        return std::nullopt;
    }
    const uint64_t optionalAt = uint64_t{peAt} + sizeof(signature) + sizeof(header);
    uint16_t magic = 0;
    uint32_t security[2] = {};  // the certificate table's file offset and size
    if (!Read(file, optionalAt, magic) ||
        !Read(file, optionalAt + (magic == kMagic64 ? kDirectoriesAt64 : kDirectoriesAt32) + kSecurityDirectoryAt,
              security)) {
        return std::nullopt;
    }

    ProgramExtent extent;
    const uint64_t sectionsAt = optionalAt + FieldAt<uint16_t>(header, kOptionalHeaderSizeAt);
    for (uint16_t i = 0; i < FieldAt<uint16_t>(header, kSectionCountAt); ++i) {
        unsigned char section[kSectionHeaderBytes];
        if (!file.readAt(sectionsAt + i * kSectionHeaderBytes, section, sizeof(section))) return std::nullopt;
        extent.imageEnd = std::max<uint64_t>(extent.imageEnd, uint64_t{FieldAt<uint32_t>(section, kRawPointerAt)} +
                                                                  FieldAt<uint32_t>(section, kRawSizeAt));
    }
    extent.appendedEnd = file.size;
    if (security[0] != 0 && security[1] != 0) {
        extent.appendedEnd = std::min<uint64_t>(extent.appendedEnd, security[0]);
        extent.signedFile = true;
    }
    return extent;
}

KitReading ReadKit(const KitFileBytes& file) {
    const std::optional<ProgramExtent> extent = ProgramExtentOf(file);
    if (!extent) return WholeKit("is not a Windows program");
    if (extent->appendedEnd <= extent->imageEnd || IsSignaturePadding(file, *extent, extent->imageEnd))
        return PlainProgram{};

    // Anything else there is a kit, whole and of the one version there is, or damage.
    const uint64_t appended = extent->appendedEnd - extent->imageEnd;
    KitHeader header{};
    if (!Read(file, extent->imageEnd, header)) return WholeKit("is cut short in the kit's header");
    if (std::memcmp(header.magic, kKitMagic, sizeof(kKitMagic)) != 0)
        return WholeKit("holds something after its image that is not a kit");
    if (header.version != kKitVersion)
        return WholeKit("is a kit of format version " + std::to_string(header.version) + ", not " +
                        std::to_string(kKitVersion));
    if (header.entryCount < kFileCount || header.entryCount > kFileCount * kKitMostBases)
        return WholeKit("is a kit of " + std::to_string(header.entryCount) + " entries, not " +
                        std::to_string(kFileCount) + " to " + std::to_string(kFileCount * kKitMostBases));
    // What the file holds of the kit: a kit cut short in a file's content names that file.
    const uint64_t held = std::min(header.length, appended);
    const uint64_t tableEnd = sizeof(header) + uint64_t{header.entryCount} * sizeof(KitEntry);
    std::vector<KitEntry> entries(header.entryCount);
    if (tableEnd > held ||
        !file.readAt(extent->imageEnd + sizeof(header), entries.data(), entries.size() * sizeof(KitEntry)))
        return WholeKit("is cut short in the kit's table");

    // Every entry names an update file, before any is judged: a table of another length names something else.
    std::vector<size_t> indexes;
    for (const KitEntry& entry : entries) {
        const std::optional<size_t> index = UpdateFileIndex(entry);
        if (!index) return WholeKit("has a table that names a file other than the update files");
        indexes.push_back(*index);
    }
    // In the order the files are installed, whatever order the table lists them in.
    std::vector<CarriedFile> files(kFileCount);
    for (size_t i = 0; i < entries.size(); ++i) {
        const KitEntry& entry = entries[i];
        const size_t index = indexes[i];
        if (std::optional<std::string> reason = UncarriableBecause(entry, tableEnd, held))
            return KitDamage{index, *std::move(reason)};
        CarriedContent content{
            extent->imageEnd + entry.offset, entry.storedSize, entry.installedSize, entry.method, entry.sha256, {}};
        content.base = {entry.baseSize, entry.baseSha256};
        if (std::optional<KitDamage> damage = UnjoinableBecause(index, files[index].contents, content))
            return *std::move(damage);
        files[index].file = index;
        files[index].contents.push_back(content);
    }
    for (size_t i = 0; i < kFileCount; ++i) {
        if (files[i].contents.empty())
            return WholeKit(std::string("has a table that does not name ") + kKitFileNames[i]);
    }
    // The kit ends where its header says, where the image's appendix ends.
    if (header.length > appended)
        return WholeKit("is cut short: its kit is " + std::to_string(header.length) + " bytes, " +
                        std::to_string(appended) + " follow the image");
    if (!IsSignaturePadding(file, *extent, extent->imageEnd + header.length))
        return WholeKit("holds something after the kit's end");
    return files;
}
