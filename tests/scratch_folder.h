#pragma once

#include <map>
#include <string>

#include "common/handles.h"

// A new empty folder under the temporary folder, or under parent, removed with everything in it (read-only
// files too).
class ScratchFolder {
public:
    ScratchFolder();
    explicit ScratchFolder(const std::wstring& parent);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// Makes folder the current directory for its lifetime.
class CurrentDirectoryScope {
public:
    explicit CurrentDirectoryScope(const std::wstring& folder);
    ~CurrentDirectoryScope();
    CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
    CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

private:
    std::wstring previous_;
};

void WriteWholeFile(const std::wstring& path, const std::string& content);
std::string ReadWholeFile(const std::wstring& path);
// A text file the program writes (its log), as text.
std::wstring ReadUtf8File(const std::wstring& path);
void SetReadOnly(const std::wstring& path);
// Opens path so that no one else may open it, as a program that is running holds its files.
UniqueFile HoldExclusively(const std::wstring& path);

// Every file of folder (not recursive) by name, with its content.
std::map<std::wstring, std::string> FolderContents(const std::wstring& folder);
