#include "update/update_source.h"

#include <windows.h>

#include "common/system_text.h"

UpdateSource FolderSource(const std::wstring& folder) {
    UpdateSource source{folder, {}};
    for (const wchar_t* name : kUpdateFileNames) source.files.push_back({name, folder + name, std::nullopt});
    return source;
}

std::wstring OwnProgramPath() {
    return SystemText([](wchar_t* buffer, DWORD capacity) { return GetModuleFileNameW(nullptr, buffer, capacity); })
        .value_or(std::wstring());
}
