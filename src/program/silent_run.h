#pragma once

#include <windows.h>

#include "program/command_line.h"
#include "program/update_log.h"

// The runs with nothing on the screen at any moment: the update as the Update button runs it, or /verify. The
// outcome is the exit code; a failure is thrown, for the exit boundary to report (program/exit_boundary.h). A
// command line with an argument it does not know does nothing: 1639.
DWORD RunSilently(const CommandLine& commandLine, const UpdateLog& log);

// /verify: whether the product's installed files are exactly those this program carries, as a deployment tool's
// detection rule asks. Writes nothing but the log. Ends with kExitInstalled when they are, kExitNotAsCarried when
// not; throws for a program that carries nothing (1639) and for a failure that kept it from telling.
DWORD VerifyInstallation(const UpdateLog& log);
