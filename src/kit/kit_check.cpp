/*
 * Checks a kit by producing what it would install: the table is read first, then each content is
 * decoded piece by piece and the SHA-256 of the result compared with its entry's. A patch first
 * needs its base, which is looked up in the earlier folders by size and digest. The first failure
 * throws, so lines come back only when every content has passed.
 */
#include "kit/kit_check.h"

#include <memory>

#include "format/frame_decoding.h"
#include "kit/console_text.h"
#include "kit/file_bytes.h"
#include "kit/kit_maker_error.h"
#include "kit/kit_table.h"
#include "kit/sha256_of.h"

namespace {

// How much is decoded at a time: the file's size never needs to fit in memory.
constexpr size_t kDecodedBytes = 256 * 1024;
// The shift by 20 turns the window's bytes into MiB: a log of 27, for instance, would read as 128.
const std::string kFrameRefused =
    "its Zstandard frame is damaged or not one the program takes (one frame of its "
    "installed size, a window of at most " +
    std::to_string((uint64_t{1} << kZstandardWindowLogMax) >> 20) +
    " MiB or for a patch twice the larger of its base and its file, no dictionary, nothing after it)";

// The SHA-256 of what a file's stored bytes install (a patch's against base); nothing when the program refuses them
// as damaged.
std::optional<Sha256Digest> InstalledSha256(std::string_view stored, const CarriedContent& content,
                                            std::string_view base) {
    Sha256Sum sum;
    if (content.method == kKitStored) {
        sum.Add(stored);
        return sum.Finish();
    }
    // The decoder pulls its input through this callback, which hands out at most what is left and
    // 0 once the bytes run out. It shortens this function's own view, not the caller's, and so
    // must not outlive the call.
    FrameDecoding frame(content, base, [&stored](char* buffer, size_t size) {
        const size_t read = stored.copy(buffer, size);
        stored.remove_prefix(read);
        return read;
    });
    // Left uninitialized, as only the bytes a round has produced are hashed.
    const auto decoded = std::make_unique_for_overwrite<char[]>(kDecodedBytes);
    FrameDecoding::Outcome outcome = FrameDecoding::Outcome::kGoOn;
    while (outcome == FrameDecoding::Outcome::kGoOn) {
        size_t produced = 0;
        outcome = frame.Decode(decoded.get(), kDecodedBytes, produced);
        // Added before the outcome is looked at, because the round that ends the frame can still
        // produce bytes.
        sum.Add({decoded.get(), produced});
    }
    // Running out of memory says nothing about the kit, so it is kept apart from the empty answer,
    // which the caller reports as damage.
    if (outcome == FrameDecoding::Outcome::kOutOfMemory) throw std::bad_alloc();
    if (outcome == FrameDecoding::Outcome::kDamaged) return std::nullopt;
    return sum.Finish();
}

// The file of an earlier folder that is content's base, read whole; throws KitMakerError when none is.
std::string BaseOf(std::string_view name, size_t file, const CarriedContent& content,
                   const std::vector<std::filesystem::path>& earlier, std::string& from) {
    for (const std::filesystem::path& folder : earlier) {
        const std::filesystem::path path = folder / kKitFileNames[file];
        // An earlier folder may lack the file and the search goes on, but a file that exists and
        // cannot be read ends the check with an error.
        if (!std::filesystem::exists(path)) continue;
        std::string base = ReadFileBytes(path);
        // The size is compared first, which spares hashing a file that cannot match. The first
        // match wins, and only then is from set.
        if (base.size() == content.base.size && Sha256Of(base) == content.base.sha256) {
            from = Utf8(path);
            return base;
        }
    }
    // Not worded through Refusal, since it is the folders given that fall short here, not the kit.
    throw KitMakerError(std::string(name) + ": " + kKitFileNames[file] + ": its patch from a base of " +
                        std::to_string(content.base.size) + " bytes with SHA-256 " + HexOf<char>(content.base.sha256) +
                        " cannot be checked: none of the earlier folders given holds it");
}

}  // namespace

std::vector<std::string> CheckKit(std::string_view bytes, std::string_view name,
                                  const std::optional<std::filesystem::path>& folder,
                                  const std::vector<std::filesystem::path>& earlier) {
    std::vector<std::string> lines;
    for (const CarriedFile& file : KitFilesOf(bytes, name)) {
        for (const CarriedContent& content : file.contents) {
            std::string from;
            // Kept in a local for the whole decoding, which only views it. For content carried
            // whole both base and from stay empty, and the line below then names no source.
            const std::string base =
                content.method == kKitZstandardPatch ? BaseOf(name, file.file, content, earlier, from) : std::string();
            // The reader proved that the stored bytes lie within the file.
            const std::optional<Sha256Digest> installed =
                InstalledSha256(bytes.substr(content.offset, content.storedSize), content, base);
            if (!installed) throw KitMakerError(Refusal(name, {file.file, kFrameRefused}));
            if (*installed != content.sha256)
                throw KitMakerError(Refusal(name, {file.file, "its installed bytes are not what its SHA-256 says"}));
            std::string line = std::string(kKitFileNames[file.file]) + (from.empty() ? "" : " from " + from) + ": " +
                               std::to_string(content.installedSize) + " bytes, as the table says";
            if (folder) {
                const std::filesystem::path path = *folder / kKitFileNames[file.file];
                const std::string expected = ReadFileBytes(path);
                // The decoded bytes already matched the table's digest, so comparing the folder's
                // file with the table compares it with them, and they need not be kept.
                if (expected.size() != content.installedSize || Sha256Of(expected) != content.sha256)
                    throw KitMakerError(std::string(name) + ": " + kKitFileNames[file.file] + " is not " + Utf8(path));
                line += ", the same as " + Utf8(path);
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}
