#include "update/update_run.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "common/app_error.h"
#include "update/install_path.h"
#include "update/source_folder.h"
#include "update/staged_replacement.h"

namespace {

constexpr std::wstring_view kUpdateFiles[] = {L"SCR.ifx", L"MSG.dat"};

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void CopyUpdateFiles() {
    const std::wstring sourceFolder = SourceFolderOf(CurrentDirectory());
    const std::wstring installPath = ReadInstallPath();
    if (installPath.empty()) throw EUpdateError(L"インストール先が見つかりません");

    for (const std::wstring_view name : kUpdateFiles) {
        if (!IsFile(sourceFolder + std::wstring(name))) throw EUpdateError(L"'" + std::wstring(name) + L"' が見つかりません");
    }
    ReplaceAsOne(sourceFolder, installPath + L"\\", kUpdateFiles);
}
