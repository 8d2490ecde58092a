#pragma once

#include <windows.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "update/held_folder.h"
#include "update/update_source.h"
#include "update/update_steps.h"

// Moments and system answers that a test cannot bring about from outside: none in the program, whose runs meet
// them through TestSeams only.
struct ReplacementSeams {
    std::function<void()> afterRepair;  // once the installation is repaired, before the update files are checked
    std::function<void()> betweenReplacements;  // after an installed file is replaced, before the next one
    std::function<void()> targetInUse;          // an installed file was in use when the run came to replace it
    bool hardLinksUnsupported = false;          // answer as a drive without hard links does
    // Answer a rename of one file over an installed one with access denied when it says so, as a drive may.
    std::function<bool(const std::wstring& from, const std::wstring& to)> renameRefused;
    // How much of size bytes a drive writes at once, as one that writes less than it is given may.
    std::function<DWORD(DWORD size)> writeAtMost;
};

// Replaces the files of the installation folder with the update files of source as one update, every file reached
// through the held folder.
// Call it holding the installation's lock, on an installation that an interrupted run has not left part way.
// A file the program carries as patches is first read as it is installed: left as it is when it holds the
// update's bytes already (steps hear of it), else patched from the one patch made against it; when it is neither,
// EPatchBaseMissing names it before anything is written. Steps hear of each file replaced once all are.
// Each new file is written whole and flushed under a new name beside its target first; only then are the
// targets replaced, each by an atomic rename, the old content kept under a second name until every target is
// replaced. Before the first installed file changes, each is held with delete access, as each staged file is from
// its creation, so that every rename of the commit and of its undoing goes through a handle that nobody else can
// keep from it. On any failure every target is left as it was and EUpdateError names the file that failed and the
// system's reason (ERollbackIncomplete where the undoing was refused too, the run's files then left for the next
// run's repair); content the program carries that is not what its table says fails it with EUpdateDamaged
// before any target changes. Tells steps how far the copy is; while it copies, steps' switch stops it
// (EUpdateStopped).
void ReplaceAsOne(const UpdateSource& source, const HeldFolder& folder, const UpdateSteps& steps = {});

// The seams the runs of this thread meet: empty, unless a test holds a SeamsForTest on it.
const ReplacementSeams& TestSeams();

// Makes seams those of the runs of the thread that holds it, while it lives.
class SeamsForTest {
public:
    explicit SeamsForTest(const ReplacementSeams& seams);
    ~SeamsForTest();
    SeamsForTest(const SeamsForTest&) = delete;
    SeamsForTest& operator=(const SeamsForTest&) = delete;
};
