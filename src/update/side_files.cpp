#include "update/side_files.h"

SideFiles SideFilesOf(std::wstring_view name) {
    const std::wstring target(name);
    return {target, target + L".~new", target + L".~old", target + L".~add"};
}
