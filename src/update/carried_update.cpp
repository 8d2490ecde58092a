// The update files a program carries: appended after its image (before an Authenticode signature, which then
// covers them), as a header, a table of the files and their contents:
//   header  "UPDKIT\r\n", format version (uint32, 1 or 2), number of files (uint32), length of all of it (uint64)
//   table   per file, in any order, each name once:
//           version 2: name (16 bytes, ASCII, NUL-padded), offset from the header (uint64), stored size (uint64),
//                      installed size (uint64), method (uint32: 0 as it is, 8 a zlib stream), zero (uint32), SHA-256
//           version 1: name, offset, size (uint64 each, as above), SHA-256; every file as it is
//   then    the files' contents, and zeros up to a multiple of 8 bytes
// The SHA-256 is of the installed bytes. All numbers little-endian. scripts/lib/kit.py writes it.
#include "update/carried_update.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/handles.h"
#include "update/messages.h"

namespace {

constexpr char kMagic[8] = {'U', 'P', 'D', 'K', 'I', 'T', '\r', '\n'};
constexpr uint32_t kStored = 0;
constexpr uint32_t kDeflated = 8;
constexpr size_t kFileCount = std::size(kUpdateFileNames);

#pragma pack(push, 1)
struct KitHeader {
    char magic[8];
    uint32_t version;
    uint32_t fileCount;
    uint64_t length;
};
struct KitEntryVersion1 {
    char name[16];
    uint64_t offset;
    uint64_t size;
    Sha256Digest sha256;
};
struct KitEntry {
    char name[16];
    uint64_t offset;
    uint64_t storedSize;
    uint64_t size;
    uint32_t method;
    uint32_t zero;
    Sha256Digest sha256;
};
#pragma pack(pop)
static_assert(sizeof(KitHeader) == 24 && sizeof(KitEntryVersion1) == 64 && sizeof(KitEntry) == 80);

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

// The table's entries, version 1's as version 2 writes them; nothing when the table is cut short or of another
// version.
std::optional<std::vector<KitEntry>> ReadTable(HANDLE file, uint64_t tableAt, uint32_t version) {
    std::vector<KitEntry> entries(kFileCount);
    if (version == 2) {
        if (!ReadAt(file, tableAt, entries.data(), sizeof(KitEntry) * kFileCount)) return std::nullopt;
        return entries;
    }
    if (version != 1) return std::nullopt;
    KitEntryVersion1 older[kFileCount] = {};
    if (!ReadAt(file, tableAt, older, sizeof(older))) return std::nullopt;
    for (size_t i = 0; i < kFileCount; ++i) {
        std::memcpy(entries[i].name, older[i].name, sizeof(older[i].name));
        entries[i].offset = older[i].offset;
        entries[i].storedSize = entries[i].size = older[i].size;
        entries[i].method = kStored;
        entries[i].zero = 0;
        entries[i].sha256 = older[i].sha256;
    }
    return entries;
}

// Which update file an entry names; nothing for any other name.
std::optional<size_t> UpdateFileIndex(const KitEntry& entry) {
    const std::string name(entry.name, strnlen(entry.name, sizeof(entry.name)));
    for (size_t i = 0; i < kFileCount; ++i) {
        const std::wstring expected = kUpdateFileNames[i];
        if (name == std::string(expected.begin(), expected.end())) return i;
    }
    return std::nullopt;
}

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
    if (!ReadAt(file.get(), extent->imageEnd, &header, sizeof(header)) || header.fileCount != kFileCount) {
        throw UpdateDamaged(programName);
    }
    const uint64_t tableEnd =
        sizeof(header) + kFileCount * (header.version == 1 ? sizeof(KitEntryVersion1) : sizeof(KitEntry));
    const std::optional<std::vector<KitEntry>> entries =
        tableEnd > available ? std::nullopt : ReadTable(file.get(), extent->imageEnd + sizeof(header), header.version);
    if (!entries) throw UpdateDamaged(programName);

    // In the order the files are installed, whatever order the table lists them in.
    std::vector<std::optional<UpdateFile>> found(kFileCount);
    for (const KitEntry& entry : *entries) {
        const std::optional<size_t> index = UpdateFileIndex(entry);
        if (!index || found[*index]) throw UpdateDamaged(programName);  // another file, or one named twice
        const std::wstring name = kUpdateFileNames[*index];
        // Within the kit and the file, after the table, without overflowing on the way; stored as the table says.
        const bool deflated = entry.method == kDeflated;
        if (entry.offset < tableEnd || entry.offset > header.length ||
            entry.storedSize > header.length - entry.offset || entry.offset > available ||
            entry.storedSize > available - entry.offset ||
            (!deflated && (entry.method != kStored || entry.storedSize != entry.size))) {
            throw UpdateDamaged(name);
        }
        found[*index] = UpdateFile{
            name, path,
            CarriedContent{extent->imageEnd + entry.offset, entry.storedSize, entry.size, deflated, entry.sha256}};
    }
    UpdateSource source{path, {}};
    for (std::optional<UpdateFile>& each : found) source.files.push_back(*std::move(each));
    return source;
}
