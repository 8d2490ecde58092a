#pragma once

#include <zstd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/app_error.h"
#include "format/kit_format.h"
#include "update/update_content.h"
#include "update/update_source.h"

// A kit as a test writes it: update.exe of the build folder with two files appended, in parts that a test
// changes before writing them out.
struct TestKit {
    KitHeader header{};                 // its length is laid out when written
    std::vector<KitEntry> entries;      // their offsets and stored sizes are laid out when written, from contents
    std::vector<std::string> contents;  // the stored bytes, in the entries' order

    // What follows the image: the header, the table, the contents and the padding.
    std::string Appended() const;
    // Writes update.exe followed by appended to path.
    static void Write(const std::wstring& path, const std::string& appended);
    void WriteTo(const std::wstring& path) const { Write(path, Appended()); }
};

// A sound kit carrying SCR.ifx as a Zstandard frame and MSG.dat as it is, with these contents.
TestKit KitCarrying(const std::string& scr, const std::string& msg);
// A sound kit carrying both files as Zstandard frames.
TestKit ZstandardKitCarrying(const std::string& scr, const std::string& msg);
// One Zstandard frame at level 19, with a window of at most 8 MiB; its header holds no content size, so that it
// is magic (4 bytes), frame header descriptor (1), window descriptor (1), then the blocks.
std::string ZstandardFrame(const std::string& content);
// One Zstandard frame of content, made by a context that set has set up.
std::string ZstandardFrameWith(const std::string& content, const std::function<void(ZSTD_CCtx*)>& set);

// What the kit at path carries, read as the program reads its own file, which this kit is not: without the proof that
// it is the running program's.
std::optional<UpdateSource> CarriedSourceOf(const std::wstring& path);

// The error of installing what the kit at path carries into installFolder (ending in "\"), or nothing when it
// succeeded; a kit taken for the plain program is an error too.
std::optional<AppError> InstallKit(const std::wstring& path, const std::wstring& installFolder,
                                   const UpdateSteps& steps = {});

// What source's files would install into folder, as the run makes them: a patch chosen by the file installed there.
std::vector<UpdateContent> ContentsFor(const UpdateSource& source, const std::wstring& folder);

// The refusal of the kit at path by the kit maker's check, which calls the kit update-kit.exe and finds the bases
// of its patches in the earlier folders; nothing when it passes.
std::optional<std::string> MakerRefusalOf(const std::wstring& path, const std::vector<std::wstring>& earlier = {});
