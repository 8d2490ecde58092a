#include "update/patch_base.h"

#include <windows.h>

#include <algorithm>

#include "update/file_operations.h"
#include "update/messages.h"
#include "update/sha256.h"

std::optional<ChosenPatch> ChoosePatch(const UpdateFile& file, const HeldFolder& folder) {
    // Shared for reading only: what is hashed here is what the patch later decodes against.
    UniqueFile installed;
    const DWORD error = RetryWhileBusy([&] {
        DWORD opened = ERROR_SUCCESS;
        installed = folder.Open(file.name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                                FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, opened);
        return opened;
    });
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw PatchBaseMissing(file.name);
    if (error != ERROR_SUCCESS) throw FileUnreadable(file.name, error);
    const KitBase found{OpenFileSize(installed.get(), file.name), Sha256OfFile(installed.get(), file.name)};
    const CarriedContent& update = file.patches.front();
    if (found == KitBase{update.installedSize, update.sha256}) return std::nullopt;
    const auto patch = std::find_if(file.patches.begin(), file.patches.end(),
                                    [&](const CarriedContent& each) { return each.base == found; });
    if (patch == file.patches.end()) throw PatchBaseMissing(file.name, found.size, found.sha256);
    return ChosenPatch{*patch, std::move(installed)};
}

std::unique_ptr<char[]> ReadBase(HANDLE base, uint64_t size, const std::wstring& name) {
    // A 32-bit program cannot hold more than its address space.
    if (size > SIZE_MAX) throw FileUnreadable(name, ERROR_NOT_ENOUGH_MEMORY);
    auto bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
    constexpr DWORD kReadBytes = 1024 * 1024;
    for (uint64_t at = 0; at < size;) {
        const std::optional<DWORD> read =
            ReadFileAt(base, at, bytes.get() + at, static_cast<DWORD>(std::min<uint64_t>(kReadBytes, size - at)));
        if (!read) throw FileUnreadable(name, GetLastError());
        // Nobody writes the base while it is held, so it cannot end early but on a drive that fails.
        if (*read == 0) throw FileUnreadable(name, ERROR_HANDLE_EOF);
        at += *read;
    }
    return bytes;
}
