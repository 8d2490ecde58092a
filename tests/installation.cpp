#include "installation.h"

#include "update/side_files.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

const Contents kOldInstallation = {{L"MSG.dat", "old MSG"}, {L"SCR.ifx", "old SCR"}};
const Contents kNewInstallation = {{L"MSG.dat", "new MSG\r\n\0\xff"s}, {L"SCR.ifx", "new SCR"}};

Installation::Installation() : Installation(std::wstring()) {}

Installation::Installation(const std::wstring& installParent) {
    folders_.source = scratch_.Path() + L"\\アップデート";
    EXPECT_TRUE(CreateDirectoryW(folders_.source.c_str(), nullptr));
    if (installParent.empty()) {
        folders_.install = scratch_.Path() + L"\\インストール先";
        EXPECT_TRUE(CreateDirectoryW(folders_.install.c_str(), nullptr));
    } else {
        // The new folder itself, whose name is ASCII: Linux's FUSE driver for FAT32 takes no other names.
        folders_.install = installScratch_.emplace(installParent).Path();
    }
    for (const auto& [name, content] : kNewInstallation) WriteWholeFile(folders_.source + L"\\" + name, content);
    for (const auto& [name, content] : kOldInstallation) WriteWholeFile(folders_.install + L"\\" + name, content);
    ProductKey::SetPath(folders_.install);
}

UniqueKernelHandle HoldInstallationLock(const std::wstring& installFolder) {
    const HANDLE file = CreateFileW((installFolder + L"\\" + kLockFileName).c_str(), DELETE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return UniqueKernelHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}
