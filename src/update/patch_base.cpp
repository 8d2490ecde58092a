#include "update/patch_base.h"

#include <windows.h>

#include <algorithm>

#include "update/file_operations.h"
#include "update/messages.h"
#include "update/sha256.h"

std::optional<ChosenPatch> ChoosePatch(const UpdateFile& file, const std::wstring& target) {
    // Shared for reading only: what is hashed here is what the patch later decodes against.
    UniqueFile installed;
    const bool opened = RetryWhileBusy([&] {
        installed = UniqueFile(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return static_cast<bool>(installed);
    });
    if (!opened) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw PatchBaseMissing(file.name);
        throw FileUnreadable(file.name, error);
    }
    const KitBase found{OpenFileSize(installed.get(), file.name), Sha256OfFile(installed.get(), file.name)};
    const CarriedContent& update = file.patches.front();
    if (found == KitBase{update.installedSize, update.sha256}) return std::nullopt;
    const auto patch = std::find_if(file.patches.begin(), file.patches.end(),
                                    [&](const CarriedContent& each) { return each.base == found; });
    if (patch == file.patches.end()) throw PatchBaseMissing(file.name, found.size, found.sha256);
    return ChosenPatch{*patch, std::move(installed)};
}
