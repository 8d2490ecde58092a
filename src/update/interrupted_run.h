#pragma once

#include <span>
#include <string_view>

#include "update/held_folder.h"

// What the repair of an interrupted run found.
enum class Repair {
    kNothingLeft,    // no run had left anything
    kUndone,         // a run had begun replacing the files: every one it replaced has its old content back
    kLeftoversGone,  // the files were all old or all new already: only the run's own files went
};

// Brings an installation back to one whole update after a run that stopped part way (killed, or the power
// lost): if that run had begun replacing the installed files and not finished, every file it replaced gets
// its old content back, so the files are all old again; if it had finished, they stay new. Either way the
// run's own files beside them are removed. Only a plain file of one name counts as the run's: a link, or a file
// with a second name elsewhere, under a side file's name has that name removed (the link itself, never what it
// leads to) and is never renamed over an installed file; a folder is left alone. Call it holding the
// installation's lock. Throws EUpdateError naming the file that could not be put back or removed; what is left then
// is repaired by the next run.
Repair RepairInterruptedRun(const HeldFolder& folder, std::span<const std::wstring_view> names);
