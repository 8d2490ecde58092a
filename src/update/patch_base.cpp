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
