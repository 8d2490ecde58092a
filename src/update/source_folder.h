#pragma once

#include <string>

// The drive part of a folder: "C:" of C:\Upd, "\\srv\share" of \\srv\share\upd, empty otherwise.
std::wstring DrivePart(const std::wstring& folder);

// The folder the update files are taken from, ending in exactly one "\".
std::wstring SourceFolderOf(const std::wstring& currentDirectory);

// The process's current directory, whole at any length; throws EUpdateError with the system's reason.
std::wstring CurrentDirectory();

// A folder named by the user, made full against the current directory, without trailing separators but at a root.
std::wstring FullFolderPath(const std::wstring& folder);
