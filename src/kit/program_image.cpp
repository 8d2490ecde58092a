#include "kit/program_image.h"

#include <algorithm>

#include "kit/kit_maker_error.h"

namespace {

// The fields read, as the PE format places them.
constexpr size_t kNewHeaderOffsetAt = 0x3C;
constexpr size_t kSectionCountAt = 6;           // from "PE\0\0"
constexpr size_t kOptionalHeaderSizeAt = 20;    // from "PE\0\0"
constexpr size_t kOptionalHeaderAt = 24;        // from "PE\0\0"
constexpr size_t kDirectoriesAt32 = 96;         // from the optional header, PE32
constexpr size_t kDirectoriesAt64 = 112;        // from the optional header, PE32+
constexpr size_t kSecurityDirectoryAt = 4 * 8;  // from the directories: the certificate table, a file offset
constexpr uint16_t kMagic64 = 0x20B;
constexpr size_t kSectionHeaderBytes = 40;
constexpr size_t kRawSizeAt = 16;     // from a section header
constexpr size_t kRawPointerAt = 20;  // from a section header

class LittleEndianReader {
public:
    LittleEndianReader(std::string_view bytes, std::string_view name) : bytes_(bytes), name_(name) {}

    uint64_t At(uint64_t offset, size_t size) const {
        if (offset > bytes_.size() || size > bytes_.size() - offset)
            throw KitMakerError(std::string(name_) + " is not a Windows program");
        uint64_t value = 0;
        for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes_[offset + i]);
        return value;
    }

private:
    std::string_view bytes_;
    std::string_view name_;
};

}  // namespace

ProgramImage ProgramImageOf(std::string_view file, std::string_view name) {
    const LittleEndianReader read(file, name);
    const uint64_t pe = read.At(kNewHeaderOffsetAt, 4);
    if (read.At(0, 2) != 0x5A4D || read.At(pe, 4) != 0x00004550)  // "MZ", "PE\0\0"
        throw KitMakerError(std::string(name) + " is not a Windows program");
    const uint64_t optionalHeader = pe + kOptionalHeaderAt;
    const uint64_t directories =
        optionalHeader + (read.At(optionalHeader, 2) == kMagic64 ? kDirectoriesAt64 : kDirectoriesAt32);
    const uint64_t sections = optionalHeader + read.At(pe + kOptionalHeaderSizeAt, 2);

    ProgramImage image;
    for (uint64_t i = 0; i < read.At(pe + kSectionCountAt, 2); ++i) {
        const uint64_t section = sections + i * kSectionHeaderBytes;
        image.imageEnd =
            std::max(image.imageEnd, read.At(section + kRawPointerAt, 4) + read.At(section + kRawSizeAt, 4));
    }
    if (read.At(directories + kSecurityDirectoryAt + 4, 4) != 0)
        image.signatureAt = read.At(directories + kSecurityDirectoryAt, 4);
    return image;
}
