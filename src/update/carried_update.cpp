#include "update/carried_update.h"

#include <windows.h>

#include <variant>

#include "format/kit_reader.h"
#include "update/file_operations.h"
#include "update/messages.h"
#include "update/own_program.h"

std::optional<UpdateSource> CarriedSource(UniqueFile program, const std::wstring& path) {
    const std::wstring programName = FileNameOf(path);
    const HANDLE handle = program.get();
    // Read at offsets through the one handle: a read that fails is an error naming the program, one that finds the
    // file ending first is not.
    const KitFileBytes bytes{[&](uint64_t offset, void* buffer, size_t size) {
                                 const FileRead read = ReadFileAt(handle, offset, buffer, static_cast<DWORD>(size));
                                 if (read.error != ERROR_SUCCESS) throw FileUnreadable(programName, read.error);
                                 return read.bytes == size;
                             },
                             OpenFileSize(handle, programName)};
    const KitReading reading = ReadKit(bytes);
    if (const auto* damage = std::get_if<KitDamage>(&reading))
        throw UpdateDamaged(damage->file ? UpdateFileName(*damage->file) : programName);
    if (std::holds_alternative<PlainProgram>(reading)) return std::nullopt;

    UpdateSource source{path, {}, std::move(program)};
    for (const CarriedFile& carried : std::get<std::vector<CarriedFile>>(reading)) {
        source.files.push_back({UpdateFileName(carried.file), {}, carried.contents});
    }
    return source;
}

std::optional<UpdateSource> CarriedByThisProgram() {
    const std::wstring path = OwnProgramPath();
    return CarriedSource(OpenProgramFile(path, GetModuleHandleW(nullptr)), path);
}
