#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "common/handles.h"
#include "product_key.h"
#include "scratch_folder.h"

using Contents = std::map<std::wstring, std::string>;

extern const Contents kOldInstallation;
extern const Contents kNewInstallation;

struct Folders {
    std::wstring source;   // where the update files lie: the current directory of a run
    std::wstring install;  // where "Path" points
};

// Holds the installation's lock as another run holds it; null when it cannot.
UniqueKernelHandle HoldInstallationLock(const std::wstring& installFolder);

// An installed product with the old files, an update folder with the new ones, and the product's key.
// The product is installed under the temporary folder, or in a new folder under installParent (on a drive).
class Installation {
public:
    Installation();
    explicit Installation(const std::wstring& installParent);
    const Folders& folders() const { return folders_; }

private:
    ProductKey key_;
    ScratchFolder scratch_;
    std::optional<ScratchFolder> installScratch_;
    Folders folders_;
};
