#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "common/handles.h"

// The first size bytes of an open file, mapped for reading for as long as this lives: the system reads them as
// they are used, and keeps only what memory allows.
class MappedFile {
public:
    // Throws EUpdateError naming the file name, with the system's reason, when it cannot be mapped.
    MappedFile(HANDLE file, uint64_t size, const std::wstring& name);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const char> Bytes() const { return {view_, size_}; }

private:
    UniqueKernelHandle mapping_;
    const char* view_ = nullptr;
    size_t size_ = 0;
};
