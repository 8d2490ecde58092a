#pragma once

#include <windows.h>

#include "program/command_line.h"
#include "program/update_log.h"

// The update as the Update button runs it, with nothing on the screen at any moment: the outcome is the exit
// code (program/exit_code.h). A command line with an argument it does not know does nothing; one with /verify
// only compares the installed files with those the program carries.
DWORD RunSilently(const CommandLine& commandLine, const UpdateLog& log);
