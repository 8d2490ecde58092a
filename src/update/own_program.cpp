#include "update/own_program.h"

#include <windows.h>
#include <winternl.h>

#include "common/system_text.h"
#include "update/file_operations.h"
#include "update/messages.h"

// ntdll: whether two mapped views are of the same file, as the loader tells a DLL already loaded from another name.
extern "C" NTSTATUS NTAPI NtAreMappedFilesTheSame(PVOID imageView, PVOID fileView);

namespace {

// What the program is called where the system cannot say.
constexpr wchar_t kProgramName[] = L"update.exe";
// STATUS_NOT_SAME_DEVICE: the views are of two files.
constexpr NTSTATUS kNotSameFile = static_cast<NTSTATUS>(0xC00000D4L);

}  // namespace

UniqueFile OpenProgramFile(const std::wstring& path, const void* image) {
    const std::wstring name = FileNameOf(path);
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw FileUnreadable(name, GetLastError());
    const UniqueFileView view = MapForReading(file.get(), 1, name);  // its first page, as any file can be mapped
    const NTSTATUS same = NtAreMappedFilesTheSame(const_cast<void*>(image), view.get());
    if (same == kNotSameFile) throw UpdateDamaged(name);
    if (!NT_SUCCESS(same)) throw FileUnreadable(name, RtlNtStatusToDosError(same));
    return file;
}

std::wstring OwnProgramPath() {
    std::optional<std::wstring> path =
        SystemText([](wchar_t* buffer, DWORD capacity) { return GetModuleFileNameW(nullptr, buffer, capacity); });
    if (!path) throw FileUnreadable(kProgramName, GetLastError());
    return *std::move(path);
}
