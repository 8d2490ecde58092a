#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "format/kit_reader.h"

// A whole file's bytes; throws KitMakerError when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Writes the parts, one after the other, as the file at path, replacing what was there; throws KitMakerError
// when it cannot be written whole.
void WriteFileBytes(const std::filesystem::path& path, std::initializer_list<std::string_view> parts);
// Bytes held in memory, as the kit's reader reads a program's file; they must outlive what is returned.
KitFileBytes ReaderOf(std::string_view bytes);
