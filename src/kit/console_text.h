#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// A path as UTF-8, the kit maker's text inside.
std::string Utf8(const std::filesystem::path& path);
// Writes UTF-8 text and a line end to stream: on a Windows console as UTF-16, which it shows whatever its code
// page; elsewhere as it is.
void WriteLine(std::FILE* stream, std::string_view text);
// Whether stream writes to a console (a terminal), where a line may be written over.
bool IsConsole(std::FILE* stream);
// Writes text over the line a console shows last, without ending it.
void RewriteLine(std::FILE* stream, std::string_view text);
