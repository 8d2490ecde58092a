#include "replacement_process.h"

#include <gtest/gtest.h>

#include "build_folder.h"

ReplacementProcess::ReplacementProcess(const Folders& folders, const std::wstring& startedEvent,
                                       const std::wstring& betweenEvent) {
    std::wstring commandLine = L"\"" + BuildFolder() + L"\\replace_files_helper.exe\" \"" + folders.source +
                               L"\\\\\" \"" + folders.install + L"\\\\\" " + startedEvent;
    if (!betweenEvent.empty()) commandLine += L" " + betweenEvent;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    EXPECT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        << GetLastError();
    process_ = UniqueKernelHandle(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
}

void ReplacementProcess::Kill() const {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), INFINITE);
}

DWORD ReplacementProcess::WaitForExit() const {
    WaitForSingleObject(process_.get(), 60000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}
