#include "update/update_source.h"

UpdateSource FolderSource(const std::wstring& folder) {
    UpdateSource source{folder, {}, {}};
    for (const wchar_t* name : kUpdateFileNames) source.files.push_back({name, folder + name, std::nullopt});
    return source;
}
