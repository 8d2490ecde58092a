#include "program/silent_run.h"

#include "program/exit_code.h"
#include "program/verify_run.h"
#include "update/update_run.h"

DWORD RunSilently(const CommandLine& commandLine, const UpdateLog& log) {
    if (!commandLine.invalidArgument.empty()) {
        log.Failed(kExitInvalidCommandLine, L"コマンドラインが不正です: " + commandLine.invalidArgument);
        return kExitInvalidCommandLine;
    }
    if (commandLine.help) return kExitInstalled;  // the help is a message box, which a silent run never shows
    if (commandLine.verify) return VerifyInstallation(log);
    try {
        CopyUpdateFiles(commandLine.sourceFolder, log.Steps());
    } catch (const AppError& error) {
        const DWORD code = ExitCodeFor(error);
        log.Failed(code, error.Message());
        return code;
    }
    log.Succeeded();
    return kExitInstalled;
}
