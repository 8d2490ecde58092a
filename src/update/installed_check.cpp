#include "update/installed_check.h"

#include <windows.h>

#include "common/handles.h"
#include "update/file_operations.h"
#include "update/sha256.h"

namespace {

bool Matches(const std::wstring& installed, const CarriedContent& carried) {
    if (FileSize(installed) != carried.installedSize) return false;
    const UniqueFile file(CreateFileW(installed.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file && Sha256OfFile(file.get()) == carried.sha256;
}

}  // namespace

bool IsInstalledAsCarried(const UpdateSource& source, const std::wstring& installFolder) {
    for (const UpdateFile& file : source.files) {
        if (!file.carried || !Matches(installFolder + file.name, *file.carried)) return false;
    }
    return true;
}
