#include "program/verify_run.h"

#include <optional>

#include "program/exit_code.h"
#include "update/installed_check.h"
#include "update/update_run.h"
#include "update/update_source.h"

DWORD VerifyInstallation(const UpdateLog& log) {
    try {
        const std::optional<UpdateSource> carried = CarriedSource(OwnProgramPath());
        if (!carried) {
            log.Failed(kExitInvalidCommandLine, L"このプログラムにはアップデートファイルが含まれていません");
            return kExitInvalidCommandLine;
        }
        if (!IsInstalledAsCarried(*carried, InstallationPath() + L"\\")) {
            log.Verified(false);
            return kExitNotAsCarried;
        }
    } catch (const AppError& error) {
        const DWORD code = ExitCodeFor(error);
        log.Failed(code, error.Message());
        return code;
    }
    log.Verified(true);
    return kExitInstalled;
}
