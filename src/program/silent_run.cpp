#include "program/silent_run.h"

#include "program/exit_code.h"
#include "program/texts.h"
#include "program/verify_run.h"
#include "update/update_run.h"

DWORD RunSilently(const CommandLine& commandLine, const UpdateLog& log) {
    if (!commandLine.invalidArgument.empty()) {
        log.Failed(kExitInvalidCommandLine, kInvalidCommandLineMessage + commandLine.invalidArgument);
        return kExitInvalidCommandLine;
    }
    if (commandLine.help) return kExitInstalled;  // the help is a message box, which a silent run never shows
    if (commandLine.verify) return VerifyInstallation(log);
    try {
        CopyUpdateFiles(commandLine.sourceFolder, log.Steps());
    } catch (...) {
        return log.Failed(FailureOf(std::current_exception()));
    }
    log.Succeeded();
    return kExitInstalled;
}
