#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Checks the kit whose file holds bytes as the program checks it before it changes anything: its table
// (format/kit_reader.h), then each content decoded (format/frame_decoding.h), a patch against the file of the
// earlier folders that is its base, and hashed against the table; given a folder, each file also against the
// folder's. Throws KitMakerError with the first reason the program would refuse the kit for, with the file that
// differs from the folder's, or with a patch whose base none of the earlier folders holds; otherwise answers a line
// per content.
std::vector<std::string> CheckKit(std::string_view bytes, std::string_view name,
                                  const std::optional<std::filesystem::path>& folder,
                                  const std::vector<std::filesystem::path>& earlier = {});
