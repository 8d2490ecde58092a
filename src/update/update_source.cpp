#include "update/update_source.h"

#include <windows.h>

UpdateSource FolderSource(const std::wstring& folder) {
    UpdateSource source{folder, {}};
    for (const wchar_t* name : kUpdateFileNames) source.files.push_back({name, folder + name, std::nullopt});
    return source;
}

std::wstring OwnProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that filled the buffer may have been cut: try a larger one.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}
