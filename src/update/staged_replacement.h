#pragma once

#include <span>
#include <string>
#include <string_view>

// Replaces the named files of targetFolder with those of sourceFolder as one update (both folders end in "\").
// Each new file is written whole and flushed under a temporary name beside its target first; only then are
// the targets replaced, each by an atomic rename. On any failure every target is left as it was and
// EUpdateError names the file that failed and the system's reason. Leftovers of a killed run are removed.
void ReplaceAsOne(const std::wstring& sourceFolder, const std::wstring& targetFolder,
                  std::span<const std::wstring_view> names);
