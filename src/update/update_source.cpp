#include "update/update_source.h"

#include <cstring>

#include "format/kit_format.h"

std::wstring UpdateFileName(size_t index) {
    const char* const name = kKitFileNames[index];
    return std::wstring(name, name + std::strlen(name));  // ASCII
}

const CarriedContent* InstalledContentOf(const UpdateFile& file) {
    return file.carried.empty() ? nullptr : &file.carried.front();
}

UpdateSource FolderSource(const std::wstring& folder) {
    UpdateSource source{folder, {}, {}};
    for (size_t i = 0; i < std::size(kKitFileNames); ++i) {
        const std::wstring name = UpdateFileName(i);
        source.files.push_back({name, folder + name, {}});
    }
    return source;
}
