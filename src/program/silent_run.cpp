#include "program/silent_run.h"

#include <optional>

#include "program/texts.h"
#include "update/carried_update.h"
#include "update/install_path.h"
#include "update/installed_file.h"
#include "update/update_run.h"

DWORD RunSilently(const CommandLine& commandLine, const UpdateLog& log) {
    if (!commandLine.invalidArgument.empty())
        throw AppError(kInvalidCommandLineMessage + commandLine.invalidArgument, kExitInvalidCommandLine);
    if (commandLine.help) return kExitInstalled;  // the help is a message box, which a silent run never shows
    if (commandLine.verify) return VerifyInstallation(log);
    CopyUpdateFiles(commandLine.sourceFolder, log.Steps());
    log.Succeeded();
    return kExitInstalled;
}

DWORD VerifyInstallation(const UpdateLog& log) {
    const std::optional<UpdateSource> carried = CarriedByThisProgram();
    if (!carried) throw AppError(kNothingCarriedMessage, kExitInvalidCommandLine);
    const bool same = IsInstalledAsCarried(*carried, InstalledProductPath() + L"\\");
    log.Verified(same);
    return same ? kExitInstalled : kExitNotAsCarried;
}
