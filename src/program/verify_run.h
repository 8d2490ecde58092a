#pragma once

#include <windows.h>

#include "program/update_log.h"

// /verify: whether the product's installed files are exactly those this program carries, as a deployment
// tool's detection rule asks. Shows nothing and writes nothing but the log. Ends with kExitInstalled when they
// are, kExitNotAsCarried when not, kExitInvalidCommandLine when the program carries nothing, or the code of the
// failure that kept it from telling (program/exit_code.h).
DWORD VerifyInstallation(const UpdateLog& log);
