#include "update/source_folder.h"

#include <windows.h>

#include "common/app_error.h"
#include "common/system_message.h"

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
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0) {
            const DWORD error = GetLastError();
            throw AppError(SystemErrorText(error), error);
        }
        // A result at least as long as the buffer is the size it needs, its NUL included.
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);
    }
}

std::wstring FullFolderPath(const std::wstring& folder) {
    std::wstring full(GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return folder;
    full.resize(length);
    while (full.size() > 1 && (full.back() == L'\\' || full.back() == L'/') && full != DrivePart(full) + L"\\") {
        full.pop_back();
    }
    return full;
}
