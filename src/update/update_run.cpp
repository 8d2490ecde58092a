#include "update/update_run.h"

#include <windows.h>

#include <string_view>

#include "common/app_error.h"
#include "common/system_message.h"
#include "update/install_path.h"
#include "update/installation_lock.h"
#include "update/file_operations.h"
#include "update/interrupted_run.h"
#include "update/source_folder.h"

namespace {

constexpr std::wstring_view kUpdateFiles[] = {L"SCR.ifx", L"MSG.dat"};
constexpr DWORD kLockWaitMs = 60 * 1000;

// A file that is simply absent is named; one that cannot be seen for another reason (the update folder on a
// drive that this elevated program does not see, say) is named with the system's reason on a second line.
void CheckSourceFile(const std::wstring& folder, std::wstring_view name) {
    const std::wstring missing = L"'" + std::wstring(name) + L"' が見つかりません";
    const DWORD attributes = GetFileAttributesW((folder + std::wstring(name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) throw EUpdateFileMissing(missing);
        throw EUpdateFileMissing(missing + L"\n" + SystemErrorText(error), error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw EUpdateFileMissing(missing);
}

}  // namespace

void InstallUpdate(const std::wstring& sourceFolder, const std::wstring& installFolder, const UpdateSteps& steps,
                   const ReplacementSeams& seams) {
    const InstallationLock lock(installFolder, kLockWaitMs, steps);
    RepairInterruptedRun(installFolder, kUpdateFiles);
    if (seams.afterRepair) seams.afterRepair();

    for (const std::wstring_view name : kUpdateFiles) CheckSourceFile(sourceFolder, name);
    ReplaceAsOne(sourceFolder, installFolder, kUpdateFiles, steps, seams);
    if (!steps.fileReplaced) return;
    for (const std::wstring_view name : kUpdateFiles) {
        steps.fileReplaced(std::wstring(name), FileSize(installFolder + std::wstring(name)));
    }
}

void CopyUpdateFiles(const std::wstring& namedFolder, const UpdateSteps& steps) {
    const std::wstring sourceFolder = SourceFolderOf(namedFolder.empty() ? CurrentDirectory() : FullFolderPath(namedFolder));
    const std::wstring installPath = ReadInstallPath();
    if (installPath.empty()) throw ENotInstalled(L"インストール先が見つかりません");
    if (steps.installationFolder) steps.installationFolder(installPath);
    if (steps.sourceFolder) steps.sourceFolder(sourceFolder);
    InstallUpdate(sourceFolder, installPath + L"\\", steps);
}
