#include "update/file_operations.h"

#include "update/messages.h"

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

FileRead ReadFileAt(HANDLE file, uint64_t offset, void* buffer, DWORD size) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (ReadFile(file, buffer, size, &read, &at)) return {read};
    const DWORD error = GetLastError();
    // ReadFile: a read from past the end of a synchronous handle at an offset fails with ERROR_HANDLE_EOF.
    if (error == ERROR_HANDLE_EOF) return {0};
    return {0, error};
}

bool IsBusy(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

uint64_t OpenFileSize(HANDLE file, const std::wstring& name) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) throw FileUnreadable(name, GetLastError());
    return static_cast<uint64_t>(size.QuadPart);
}

UniqueFileView MapForReading(HANDLE file, uint64_t size, const std::wstring& name) {
    // A 32-bit program cannot map more than its address space holds.
    if (size > SIZE_MAX) throw FileUnreadable(name, ERROR_NOT_ENOUGH_MEMORY);
    const UniqueKernelHandle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) throw FileUnreadable(name, GetLastError());
    UniqueFileView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, static_cast<size_t>(size)));
    if (!view) throw FileUnreadable(name, GetLastError());
    return view;
}
