#pragma once

#include <windows.h>

#include "program/update_log.h"

// /verify: whether the product's installed files are exactly those this program carries, as a deployment
// tool's detection rule asks. Shows nothing and writes nothing but the log. Exit codes: 0 the same, 1 not,
// 1605 not installed, 1610 the installation folder unreadable, 1392 a damaged kit, 1639 no kit in the program.
DWORD VerifyInstallation(const UpdateLog& log);
