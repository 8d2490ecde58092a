#pragma once

#include <span>
#include <string>
#include <string_view>

// Brings an installation back to one whole update after a run that stopped part way (killed, or the power
// lost): if that run had begun replacing the installed files and not finished, every file it replaced gets
// its old content back, so the files are all old again; if it had finished, they stay new. Either way the
// run's own files beside them are removed. Call it holding the installation's lock (targetFolder ends in
// "\"). Throws EUpdateError naming the file that could not be put back or removed; what is left then is
// repaired by the next run.
void RepairInterruptedRun(const std::wstring& targetFolder, std::span<const std::wstring_view> names);
