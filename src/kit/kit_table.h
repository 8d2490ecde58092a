#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/kit_reader.h"

// The files of the kit whose file holds bytes, read as the program reads its own file (format/kit_reader.h);
// throws KitMakerError when it carries nothing, or with the reason the program refuses it for and the file it names.
std::vector<CarriedFile> KitFilesOf(std::string_view bytes, std::string_view name);
// A refusal of the kit named name for reason, as the program refuses it: naming the update file at index file, or
// the kit itself.
std::string Refusal(std::string_view name, const KitDamage& damage);
// One content of a file as a line: name, offset in the kit's file, stored size, installed size, method, SHA-256 in
// hexadecimal; for a patch, then its base's size and SHA-256.
std::string TableLine(size_t file, const CarriedContent& content);
