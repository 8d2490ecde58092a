#pragma once

#include <string>

// The drive part of a folder: "C:" of C:\Upd, "\\srv\share" of \\srv\share\upd, empty otherwise.
std::wstring DrivePart(const std::wstring& folder);

// The folder the update files are taken from, ending in exactly one "\".
std::wstring SourceFolderOf(const std::wstring& currentDirectory);

// The process's current directory, whole at any length.
std::wstring CurrentDirectory();
