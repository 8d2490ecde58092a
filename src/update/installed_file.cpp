#include "update/installed_file.h"

#include <windows.h>

#include <algorithm>

#include "update/file_operations.h"
#include "update/messages.h"
#include "update/sha256.h"

namespace {

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The installed file name in folder, open for reading and shared as sharing says, and its size; nothing when it is
// not there. Waits a moment for a file in use.
std::optional<InstalledFile> OpenInstalled(const HeldFolder& folder, const std::wstring& name, DWORD sharing) {
    UniqueFile file;
    const DWORD error = RetryWhileBusy([&] {
        DWORD opened = ERROR_SUCCESS;
        file =
            folder.Open(name, GENERIC_READ, sharing, FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, opened);
        return opened;
    });
    if (IsMissing(error)) return std::nullopt;
    if (error != ERROR_SUCCESS) throw FileUnreadable(name, error);
    const uint64_t size = OpenFileSize(file.get(), name);
    return InstalledFile{std::move(file), size};
}

// Whether the installed file holds content's bytes; hashed only when its size is content's.
bool Holds(const InstalledFile& installed, const std::wstring& name, const CarriedContent& content) {
    return installed.size == content.installedSize && Sha256OfFile(installed.file.get(), name) == content.sha256;
}

}  // namespace

bool IsInstalledAsCarried(const UpdateSource& source, const std::wstring& installFolder) {
    const HeldFolder folder(installFolder);
    if (IsMissing(folder.Error())) return false;
    if (folder.Error() != ERROR_SUCCESS) throw FileUnreadable(source.files.front().name, folder.Error());
    for (const UpdateFile& file : source.files) {
        const CarriedContent* carried = InstalledContentOf(file);
        if (!carried) return false;
        const std::optional<InstalledFile> installed =
            OpenInstalled(folder, file.name, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (!installed || !Holds(*installed, file.name, *carried)) return false;
    }
    return true;
}

std::optional<InstalledFile> OpenPatchBase(const UpdateFile& file, const HeldFolder& folder) {
    return OpenInstalled(folder, file.name, FILE_SHARE_READ);
}

std::optional<ChosenPatch> ChoosePatch(const UpdateFile& file, std::optional<InstalledFile> installed,
                                       const std::function<void(DWORD bytes)>& read) {
    if (!installed) throw PatchBaseMissing(file.name);
    const KitBase found{installed->size, Sha256OfFile(installed->file.get(), file.name, read)};
    const CarriedContent& update = file.carried.front();
    if (found == KitBase{update.installedSize, update.sha256}) return std::nullopt;
    const auto patch = std::find_if(file.carried.begin(), file.carried.end(),
                                    [&](const CarriedContent& each) { return each.base == found; });
    if (patch == file.carried.end()) throw PatchBaseMissing(file.name, found.size, found.sha256);
    return ChosenPatch{*patch, std::move(installed->file)};
}
