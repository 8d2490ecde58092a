#include "update/update_run.h"

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

#include "update/carried_update.h"
#include "update/file_operations.h"
#include "update/held_folder.h"
#include "update/install_path.h"
#include "update/installation_lock.h"
#include "update/interrupted_run.h"
#include "update/messages.h"
#include "update/source_folder.h"

namespace {

constexpr DWORD kLockWaitMs = 60 * 1000;

// A file that is simply absent is named; one that cannot be seen for another reason (the update folder on a
// drive that this elevated program does not see, say) is named with the system's reason on a second line.
// What the program carries is there by its table.
void CheckSourceFile(const UpdateFile& file) {
    if (InstalledContentOf(file)) return;
    const DWORD attributes = GetFileAttributesW(file.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        throw UpdateFileMissing(file.name, error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw UpdateFileMissing(file.name);
}

std::vector<std::wstring_view> NamesOf(const UpdateSource& source) {
    std::vector<std::wstring_view> names;
    for (const UpdateFile& file : source.files) names.push_back(file.name);
    return names;
}

}  // namespace

void InstallUpdate(const UpdateSource& source, const std::wstring& installFolder, const UpdateSteps& steps) {
    const HeldFolder folder(installFolder);
    if (folder.Error() != ERROR_SUCCESS) throw FileFailure(source.files.front().name, folder.Error());
    const InstallationLock lock(folder, source.files.front().name, kLockWaitMs, steps);
    const Repair repair = RepairInterruptedRun(folder, NamesOf(source));
    if (repair != Repair::kNothingLeft && steps.interruptedRunRepaired)
        steps.interruptedRunRepaired(repair == Repair::kUndone);
    if (TestSeams().afterRepair) TestSeams().afterRepair();

    for (const UpdateFile& file : source.files) CheckSourceFile(file);
    ReplaceAsOne(source, folder, steps);
}

UpdateSource SourceOfUpdate(const std::wstring& namedFolder) {
    if (!namedFolder.empty()) return FolderSource(SourceFolderOf(FullFolderPath(namedFolder)));
    if (std::optional<UpdateSource> carried = CarriedByThisProgram()) return *std::move(carried);
    return FolderSource(SourceFolderOf(CurrentDirectory()));
}

void CopyUpdateFiles(const std::wstring& namedFolder, const UpdateSteps& steps) {
    const UpdateSource source = SourceOfUpdate(namedFolder);
    const std::wstring installPath = InstalledProductPath();
    if (steps.installationFolder) steps.installationFolder(installPath);
    if (steps.sourceFolder) steps.sourceFolder(source.place);
    InstallUpdate(source, installPath + L"\\", steps);
}
