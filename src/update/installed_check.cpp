#include "update/installed_check.h"

#include <windows.h>

#include "common/handles.h"
#include "update/file_operations.h"
#include "update/held_folder.h"
#include "update/messages.h"
#include "update/sha256.h"

namespace {

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Whether the file name in folder holds exactly what carried says; a file that is not there does not. Shared for
// writing too: /verify only looks, and must not fail for a game that has the file open.
bool Matches(const HeldFolder& folder, const std::wstring& name, const CarriedContent& carried) {
    DWORD error = ERROR_SUCCESS;
    const UniqueFile file = folder.Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, error);
    if (IsMissing(error)) return false;
    if (error != ERROR_SUCCESS) throw FileUnreadable(name, error);
    if (OpenFileSize(file.get(), name) != carried.installedSize) return false;
    return Sha256OfFile(file.get(), name) == carried.sha256;
}

}  // namespace

bool IsInstalledAsCarried(const UpdateSource& source, const std::wstring& installFolder) {
    const HeldFolder folder(installFolder);
    if (IsMissing(folder.Error())) return false;
    if (folder.Error() != ERROR_SUCCESS) throw FileUnreadable(source.files.front().name, folder.Error());
    for (const UpdateFile& file : source.files) {
        const CarriedContent* installed = InstalledContentOf(file);
        if (!installed || !Matches(folder, file.name, *installed)) return false;
    }
    return true;
}
