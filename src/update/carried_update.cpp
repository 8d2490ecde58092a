// The update files a program carries: appended after its image (before an Authenticode signature, which then
// covers them), as a header, a table of the files and their contents:
//   header  "UPDKIT\r\n", format version (uint32, 1), number of files (uint32), length of all of it (uint64)
//   table   per file: name (16 bytes, ASCII, NUL-padded), offset from the header (uint64), size (uint64), SHA-256
//   then    the files' contents, and zeros up to a multiple of 8 bytes
// All numbers little-endian. scripts/lib/kit.py writes it.
#include "update/carried_update.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "common/handles.h"
#include "update/messages.h"

namespace {

constexpr char kMagic[8] = {'U', 'P', 'D', 'K', 'I', 'T', '\r', '\n'};
constexpr uint32_t kFormatVersion = 1;

#pragma pack(push, 1)
struct KitHeader {
    char magic[8];
    uint32_t version;
    uint32_t fileCount;
    uint64_t length;
};
struct KitEntry {
    char name[16];
    uint64_t offset;
    uint64_t size;
    Sha256Digest sha256;
};
#pragma pack(pop)
static_assert(sizeof(KitHeader) == 24 && sizeof(KitEntry) == 64);

// Reads exactly size bytes at offset; false when the file ends before.
bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, &at) && read == size;
}

// Where the program's image ends (the end of its last section) and where what is appended to it ends (at an
// Authenticode signature, or at the end of the file).
struct Extent {
    uint64_t imageEnd = 0;
    uint64_t appendedEnd = 0;
};

std::optional<Extent> ProgramExtent(HANDLE file) {
    IMAGE_DOS_HEADER dos{};
    if (!ReadAt(file, 0, &dos, sizeof(dos)) || dos.e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    const uint64_t ntAt = static_cast<uint64_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    if (!ReadAt(file, ntAt, &signature, sizeof(signature)) || signature != IMAGE_NT_SIGNATURE ||
        !ReadAt(file, ntAt + sizeof(signature), &header, sizeof(header))) {
        return std::nullopt;
    }
    const uint64_t optionalAt = ntAt + sizeof(signature) + sizeof(header);
    WORD magic = 0;
    if (!ReadAt(file, optionalAt, &magic, sizeof(magic))) return std::nullopt;
    IMAGE_DATA_DIRECTORY security{};
    const uint64_t directoriesAt =
        optionalAt + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                                             : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
    if (!ReadAt(file, directoriesAt + IMAGE_DIRECTORY_ENTRY_SECURITY * sizeof(security), &security, sizeof(security))) {
        return std::nullopt;
    }

    Extent extent;
    const uint64_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
    for (WORD i = 0; i < header.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        if (!ReadAt(file, sectionsAt + i * sizeof(section), &section, sizeof(section))) return std::nullopt;
        extent.imageEnd =
            std::max<uint64_t>(extent.imageEnd, uint64_t{section.PointerToRawData} + section.SizeOfRawData);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return std::nullopt;
    extent.appendedEnd = static_cast<uint64_t>(size.QuadPart);
    // The signature's directory entry holds a file offset, not an address.
    if (security.VirtualAddress != 0 && security.Size != 0) {
        extent.appendedEnd = std::min<uint64_t>(extent.appendedEnd, security.VirtualAddress);
    }
    return extent;
}

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

}  // namespace

std::optional<UpdateSource> CarriedSource(const std::wstring& path) {
    const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    const std::optional<Extent> extent = ProgramExtent(file.get());
    if (!extent) return std::nullopt;

    char magic[sizeof(kMagic)] = {};
    if (!ReadAt(file.get(), extent->imageEnd, magic, sizeof(magic)) ||
        std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
        return std::nullopt;  // a program that carries nothing
    }
    const uint64_t available = extent->appendedEnd > extent->imageEnd ? extent->appendedEnd - extent->imageEnd : 0;
    const std::wstring programName = FileNameOf(path);
    KitHeader header{};
    constexpr size_t kFileCount = std::size(kUpdateFileNames);
    KitEntry entries[kFileCount] = {};
    const uint64_t tableEnd = sizeof(header) + sizeof(entries);
    if (tableEnd > available || !ReadAt(file.get(), extent->imageEnd, &header, sizeof(header)) ||
        header.version != kFormatVersion || header.fileCount != kFileCount ||
        !ReadAt(file.get(), extent->imageEnd + sizeof(header), entries, sizeof(entries))) {
        throw UpdateDamaged(programName);
    }

    UpdateSource source{path, {}};
    for (size_t i = 0; i < kFileCount; ++i) {
        const KitEntry& entry = entries[i];
        const std::wstring name = kUpdateFileNames[i];
        if (std::string(entry.name, strnlen(entry.name, sizeof(entry.name))) != std::string(name.begin(), name.end())) {
            throw UpdateDamaged(programName);
        }
        // Within the kit and the file, after the table, without overflowing on the way.
        if (entry.offset < tableEnd || entry.offset > header.length || entry.size > header.length - entry.offset ||
            entry.offset > available || entry.size > available - entry.offset) {
            throw UpdateDamaged(name);
        }
        source.files.push_back({name, path, CarriedContent{extent->imageEnd + entry.offset, entry.size, entry.sha256}});
    }
    return source;
}
