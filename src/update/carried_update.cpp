#include "update/carried_update.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/handles.h"
#include "update/file_operations.h"
#include "update/kit_format.h"
#include "update/messages.h"
#include "update/own_program.h"

namespace {

constexpr size_t kFileCount = std::size(kKitFileNames);
// Authenticode places the signature at a multiple of 8 bytes, after zeros where the file did not end on one.
constexpr uint64_t kSignatureAlignment = 8;

// The program's file, read through its one handle: a read that fails is an error naming the program, one that
// finds the file ending first is not.
class ProgramBytes {
public:
    ProgramBytes(HANDLE file, std::wstring name) : file_(file), name_(std::move(name)) {}

    const std::wstring& Name() const { return name_; }

    // Reads exactly size bytes at offset; false when the file ends before.
    bool ReadAt(uint64_t offset, void* buffer, DWORD size) const {
        const std::optional<DWORD> read = ReadFileAt(file_, offset, buffer, size);
        if (!read) throw FileUnreadable(name_, GetLastError());
        return *read == size;
    }

    uint64_t Size() const {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_, &size)) throw FileUnreadable(name_, GetLastError());
        return static_cast<uint64_t>(size.QuadPart);
    }

private:
    HANDLE file_;  // not owned
    std::wstring name_;
};

// Where the program's image ends (the end of its last section) and where what is appended to it ends (at an
// Authenticode signature, or at the end of the file).
struct Extent {
    uint64_t imageEnd = 0;
    uint64_t appendedEnd = 0;
    bool signedFile = false;
};

// Nothing when the file's headers are not a program's, or are cut short.
std::optional<Extent> ProgramExtent(const ProgramBytes& file) {
    IMAGE_DOS_HEADER dos{};
    if (!file.ReadAt(0, &dos, sizeof(dos)) || dos.e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    const uint64_t ntAt = static_cast<uint64_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    if (!file.ReadAt(ntAt, &signature, sizeof(signature)) || signature != IMAGE_NT_SIGNATURE ||
        !file.ReadAt(ntAt + sizeof(signature), &header, sizeof(header))) {
        return std::nullopt;
    }
    const uint64_t optionalAt = ntAt + sizeof(signature) + sizeof(header);
    WORD magic = 0;
    if (!file.ReadAt(optionalAt, &magic, sizeof(magic))) return std::nullopt;
    IMAGE_DATA_DIRECTORY security{};
    const uint64_t directoriesAt =
        optionalAt + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                                             : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
    if (!file.ReadAt(directoriesAt + IMAGE_DIRECTORY_ENTRY_SECURITY * sizeof(security), &security, sizeof(security))) {
        return std::nullopt;
    }

    Extent extent;
    const uint64_t sectionsAt = optionalAt + header.SizeOfOptionalHeader;
    for (WORD i = 0; i < header.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        if (!file.ReadAt(sectionsAt + i * sizeof(section), &section, sizeof(section))) return std::nullopt;
        extent.imageEnd =
            std::max<uint64_t>(extent.imageEnd, uint64_t{section.PointerToRawData} + section.SizeOfRawData);
    }
    extent.appendedEnd = file.Size();
    // The signature's directory entry holds a file offset, not an address.
    if (security.VirtualAddress != 0 && security.Size != 0) {
        extent.appendedEnd = std::min<uint64_t>(extent.appendedEnd, security.VirtualAddress);
        extent.signedFile = true;
    }
    return extent;
}

// Whether what follows from on is no more than the zeros a signing tool puts before the signature.
bool IsSignaturePadding(const ProgramBytes& file, const Extent& extent, uint64_t from) {
    if (from == extent.appendedEnd) return true;
    if (!extent.signedFile || extent.appendedEnd - from >= kSignatureAlignment) return false;
    char bytes[kSignatureAlignment] = {};
    const auto count = static_cast<DWORD>(extent.appendedEnd - from);
    return file.ReadAt(from, bytes, count) && std::all_of(bytes, bytes + count, [](char b) { return b == 0; });
}

// The table's entries; nothing when the table is cut short.
std::optional<std::vector<KitEntry>> ReadTable(const ProgramBytes& file, uint64_t tableAt) {
    std::vector<KitEntry> entries(kFileCount);
    if (!file.ReadAt(tableAt, entries.data(), sizeof(KitEntry) * kFileCount)) return std::nullopt;
    return entries;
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

// Whether an entry's numbers describe content that lies within the kit, after its table, and that its method can
// carry. Compared by subtraction, so that no sum of hostile numbers wraps.
bool IsCarriable(const KitEntry& entry, uint64_t tableEnd, uint64_t kitLength) {
    if (entry.offset < tableEnd || entry.offset > kitLength || entry.storedSize > kitLength - entry.offset ||
        entry.zero != 0) {
        return false;
    }
    switch (entry.method) {
    case kKitStored:
        return entry.storedSize == entry.installedSize;
    case kKitZstandard:
        return entry.installedSize / kZstandardMostRatio <= entry.storedSize;
    default:
        return false;
    }
}

}  // namespace

std::optional<UpdateSource> CarriedSource(UniqueFile program, const std::wstring& path) {
    const ProgramBytes file(program.get(), FileNameOf(path));
    const std::wstring& programName = file.Name();
    const std::optional<Extent> extent = ProgramExtent(file);
    if (!extent) throw UpdateDamaged(programName);
    // A program that carries nothing ends with its image, or with the zeros before its signature.
    if (extent->appendedEnd <= extent->imageEnd || IsSignaturePadding(file, *extent, extent->imageEnd))
        return std::nullopt;

    // Anything else there is a kit, whole and of the one version there is, or damage.
    const uint64_t appended = extent->appendedEnd - extent->imageEnd;
    KitHeader header{};
    if (!file.ReadAt(extent->imageEnd, &header, sizeof(header)) ||
        std::memcmp(header.magic, kKitMagic, sizeof(kKitMagic)) != 0 || header.version != kKitVersion ||
        header.fileCount != kFileCount) {
        throw UpdateDamaged(programName);
    }
    // What the file holds of the kit: a kit cut short in a file's content names that file.
    const uint64_t held = std::min(header.length, appended);
    const uint64_t tableEnd = sizeof(header) + kFileCount * sizeof(KitEntry);
    const std::optional<std::vector<KitEntry>> entries =
        tableEnd > held ? std::nullopt : ReadTable(file, extent->imageEnd + sizeof(header));
    if (!entries) throw UpdateDamaged(programName);

    // In the order the files are installed, whatever order the table lists them in.
    std::vector<std::optional<UpdateFile>> found(kFileCount);
    for (const KitEntry& entry : *entries) {
        const std::optional<size_t> index = UpdateFileIndex(entry);
        if (!index || found[*index]) throw UpdateDamaged(programName);  // another file, or one named twice
        const std::wstring name = UpdateFileName(*index);
        if (!IsCarriable(entry, tableEnd, held)) throw UpdateDamaged(name);
        found[*index] = UpdateFile{name,
                                   {},
                                   CarriedContent{extent->imageEnd + entry.offset, entry.storedSize,
                                                  entry.installedSize, entry.method, entry.sha256}};
    }
    // The kit ends where its header says, where the image's appendix ends.
    if (header.length > appended || !IsSignaturePadding(file, *extent, extent->imageEnd + header.length))
        throw UpdateDamaged(programName);
    UpdateSource source{path, {}, std::move(program)};
    for (std::optional<UpdateFile>& each : found) source.files.push_back(*std::move(each));
    return source;
}

std::optional<UpdateSource> CarriedByThisProgram() {
    const std::wstring path = OwnProgramPath();
    return CarriedSource(OpenProgramFile(path, GetModuleHandleW(nullptr)), path);
}
