#include "update/mapped_file.h"

#include "update/messages.h"

MappedFile::MappedFile(HANDLE file, uint64_t size, const std::wstring& name) {
    // A 32-bit program cannot map more than its address space holds.
    if (size > SIZE_MAX) throw FileUnreadable(name, ERROR_NOT_ENOUGH_MEMORY);
    mapping_ = UniqueKernelHandle(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping_) throw FileUnreadable(name, GetLastError());
    view_ = static_cast<const char*>(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, static_cast<size_t>(size)));
    if (!view_) throw FileUnreadable(name, GetLastError());
    size_ = static_cast<size_t>(size);
}

MappedFile::~MappedFile() {
    if (view_) UnmapViewOfFile(view_);
}
