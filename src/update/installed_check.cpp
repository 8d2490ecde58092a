#include "update/installed_check.h"

#include <windows.h>

#include "common/handles.h"
#include "update/file_operations.h"
#include "update/messages.h"
#include "update/sha256.h"

namespace {

// Whether the file at installed holds exactly what carried says; a file that is not there does not.
bool Matches(const std::wstring& installed, const std::wstring& name, const CarriedContent& carried) {
    const UniqueFile file(CreateFileW(installed.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        throw FileUnreadable(name, error);
    }
    if (OpenFileSize(file.get(), name) != carried.installedSize) return false;
    return Sha256OfFile(file.get(), name) == carried.sha256;
}

}  // namespace

bool IsInstalledAsCarried(const UpdateSource& source, const std::wstring& installFolder) {
    for (const UpdateFile& file : source.files) {
        const CarriedContent* installed = InstalledContentOf(file);
        if (!installed || !Matches(installFolder + file.name, file.name, *installed)) return false;
    }
    return true;
}
