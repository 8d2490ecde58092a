/*
 * Starts the helper program and keeps its process handle, through which a test kills it or
 * collects its exit code.
 */
#include "replacement_process.h"

#include <gtest/gtest.h>

#include "build_folder.h"
#include "process_start.h"

ReplacementProcess::ReplacementProcess(const Folders& folders, const std::wstring& startedEvent,
                                       const std::wstring& betweenEvent) {
    // Each folder ends in a doubled backslash, because a single one before the closing quote would
    // escape that quote; the helper receives one.
    std::wstring commandLine = L"\"" + BuildFolder() + L"\\replace_files_helper.exe\" \"" + folders.source +
                               L"\\\\\" \"" + folders.install + L"\\\\\" " + startedEvent;
    if (!betweenEvent.empty()) commandLine += L" " + betweenEvent;
    StartedProcess started = StartProcess(nullptr, commandLine, nullptr, STARTUPINFOW{});
    EXPECT_TRUE(started.process) << "cannot start replace_files_helper.exe: " << GetLastError();
    process_ = std::move(started.process);
}

void ReplacementProcess::Kill() const {
    TerminateProcess(process_.get(), 1);
    // TerminateProcess only begins the end of the process; after this wait its file handles are
    // closed.
    WaitForSingleObject(process_.get(), INFINITE);
}

DWORD ReplacementProcess::WaitForExit() const {
    // A process still running after 60 seconds yields STILL_ACTIVE (259).
    WaitForSingleObject(process_.get(), 60000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}
