#pragma once

#include <windows.h>

#include <string>

#include "common/handles.h"
#include "installation.h"

// An update run in a process of its own (replace_files_helper.exe), for a test that kills it part way. It sets
// startedEvent just before the run starts. With betweenEvent it stops after the first installed file is
// replaced, sets that event and waits there.
class ReplacementProcess {
public:
    ReplacementProcess(const Folders& folders, const std::wstring& startedEvent, const std::wstring& betweenEvent = {});

    void Kill() const;
    // The exit code: 0 for a run that succeeded.
    DWORD WaitForExit() const;

private:
    UniqueKernelHandle process_;
};
