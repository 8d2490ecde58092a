#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

// Moments and system answers that a test cannot bring about from outside.
struct ReplacementSeams {
    std::function<void()> afterCleanup;  // runs once leftovers are removed, before the first file is created
    bool hardLinksUnsupported = false;   // answer as FAT32 does: no hard links
};

// Replaces the named files of targetFolder with those of sourceFolder as one update (both folders end in "\").
// Runs on one installation folder never meet: a second waits for the first. Each new file is written whole and
// flushed under a new name beside its target first; only then are the targets replaced, each by an atomic
// rename, the old content kept under a second name until every target is replaced. On any failure every
// target is left as it was and EUpdateError names the file that failed and the system's reason. What a killed
// run left is undone first.
void ReplaceAsOne(const std::wstring& sourceFolder, const std::wstring& targetFolder,
                  std::span<const std::wstring_view> names, const ReplacementSeams& seams = {});
