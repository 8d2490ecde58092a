/*
 * Moves whole files between disk and memory, and lets bytes in memory be read as a file. On disk a
 * failure becomes a KitMakerError that names the path; in memory a range past the end is answered
 * with false.
 */
#include "kit/file_bytes.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/console_text.h"
#include "kit/kit_maker_error.h"

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    try {
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.is_open() && !file.bad()) return bytes;
    } catch (const std::ios_base::failure&) {  // a folder, on Linux
    }
    throw KitMakerError("cannot read " + Utf8(path));
}

void WriteFileBytes(const std::filesystem::path& path, std::initializer_list<std::string_view> parts) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const std::string_view part : parts) file.write(part.data(), static_cast<std::streamsize>(part.size()));
    file.close();
    if (file.fail()) throw KitMakerError("cannot write " + Utf8(path));
}

KitFileBytes ReaderOf(std::string_view bytes) {
    return {[bytes](uint64_t offset, void* buffer, size_t size) {
                // Compared by subtraction, so that a huge offset plus size cannot wrap: of 10
                // bytes, 4 at offset 8 are refused, as 4 is more than the 2 left.
                if (offset > bytes.size() || size > bytes.size() - offset) return false;
                std::memcpy(buffer, bytes.data() + offset, size);
                return true;
            },
            bytes.size()};
}
