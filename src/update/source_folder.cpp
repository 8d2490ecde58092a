#include "update/source_folder.h"

#include <windows.h>

#include "common/system_text.h"
#include "update/messages.h"

std::wstring DrivePart(const std::wstring& folder) {
    if (folder.size() >= 2 && folder[1] == L':') return folder.substr(0, 2);
    if (!folder.starts_with(L"\\\\")) return {};

    const size_t serverEnd = folder.find(L'\\', 2);
    const size_t shareEnd = serverEnd == std::wstring::npos ? serverEnd : folder.find(L'\\', serverEnd + 1);
    if (shareEnd != std::wstring::npos) return folder.substr(0, shareEnd);
    if (folder.size() > 2 && folder.back() == L'\\') return folder.substr(0, folder.size() - 1);
    return folder;
}

std::wstring SourceFolderOf(const std::wstring& currentDirectory) {
    if (currentDirectory == DrivePart(currentDirectory) + L"\\") return currentDirectory;
    return currentDirectory + L"\\";
}

std::wstring CurrentDirectory() {
    std::optional<std::wstring> folder =
        SystemText([](wchar_t* buffer, DWORD capacity) { return GetCurrentDirectoryW(capacity, buffer); });
    if (!folder) throw CurrentFolderUnreadable(GetLastError());
    return *std::move(folder);
}

std::wstring FullFolderPath(const std::wstring& folder) {
    std::optional<std::wstring> full = SystemText(
        [&](wchar_t* buffer, DWORD capacity) { return GetFullPathNameW(folder.c_str(), capacity, buffer, nullptr); });
    if (!full) return folder;
    while (full->size() > 1 && (full->back() == L'\\' || full->back() == L'/') && *full != DrivePart(*full) + L"\\") {
        full->pop_back();
    }
    return *std::move(full);
}
