#include "program/verify_run.h"

#include <optional>

#include "program/exit_code.h"
#include "program/texts.h"
#include "update/carried_update.h"
#include "update/install_path.h"
#include "update/installed_check.h"

DWORD VerifyInstallation(const UpdateLog& log) {
    try {
        const std::optional<UpdateSource> carried = CarriedByThisProgram();
        if (!carried) {
            log.Failed(kExitInvalidCommandLine, kNothingCarriedMessage);
            return kExitInvalidCommandLine;
        }
        if (!IsInstalledAsCarried(*carried, InstalledProductPath() + L"\\")) {
            log.Verified(false);
            return kExitNotAsCarried;
        }
    } catch (...) {
        return log.Failed(FailureOf(std::current_exception()));
    }
    log.Verified(true);
    return kExitInstalled;
}
