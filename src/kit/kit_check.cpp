#include "kit/kit_check.h"

#include <memory>

#include "kit/console_text.h"
#include "kit/file_bytes.h"
#include "kit/kit_maker_error.h"
#include "kit/kit_table.h"
#include "kit/sha256_of.h"
#include "update/frame_decoding.h"

namespace {

// How much is decoded at a time: the file's size never needs to fit in memory.
constexpr size_t kDecodedBytes = 256 * 1024;
const std::string kFrameRefused =
    "its Zstandard frame is damaged or not one the program takes (one frame of its "
    "installed size, a window of at most " +
    std::to_string((uint64_t{1} << kZstandardWindowLogMax) >> 20) + " MiB, no dictionary, nothing after it)";

// The SHA-256 of what a file's stored bytes install; nothing when the program refuses them as damaged.
std::optional<Sha256Digest> InstalledSha256(std::string_view stored, const CarriedContent& content) {
    Sha256Sum sum;
    if (content.method == kKitStored) {
        sum.Add(stored);
        return sum.Finish();
    }
    FrameDecoding frame(content);
    const auto decoded = std::make_unique_for_overwrite<char[]>(kDecodedBytes);
    FrameDecoding::Outcome outcome = frame.Take(stored.data(), stored.size());
    while (outcome == FrameDecoding::Outcome::kGoOn) {
        size_t produced = 0;
        outcome = frame.Decode(decoded.get(), kDecodedBytes, produced);
        sum.Add({decoded.get(), produced});
    }
    if (outcome == FrameDecoding::Outcome::kOutOfMemory) throw std::bad_alloc();
    if (outcome == FrameDecoding::Outcome::kDamaged) return std::nullopt;
    return sum.Finish();
}

}  // namespace

std::vector<std::string> CheckKit(std::string_view bytes, std::string_view name,
                                  const std::optional<std::filesystem::path>& folder) {
    std::vector<std::string> lines;
    for (const CarriedFile& file : KitFilesOf(bytes, name)) {
        const CarriedContent& content = file.content;
        // The reader proved that the stored bytes lie within the file.
        const std::optional<Sha256Digest> installed =
            InstalledSha256(bytes.substr(content.offset, content.storedSize), content);
        if (!installed) {
            throw KitMakerError(Refusal(name, {file.file, kFrameRefused}));
        }
        if (*installed != content.sha256)
            throw KitMakerError(Refusal(name, {file.file, "its installed bytes are not what its SHA-256 says"}));
        std::string line = std::string(kKitFileNames[file.file]) + ": " + std::to_string(content.installedSize) +
                           " bytes, as the table says";
        if (folder) {
            const std::filesystem::path path = *folder / kKitFileNames[file.file];
            const std::string expected = ReadFileBytes(path);
            if (expected.size() != content.installedSize || Sha256Of(expected) != content.sha256)
                throw KitMakerError(std::string(name) + ": " + kKitFileNames[file.file] + " is not " + Utf8(path));
            line += ", the same as " + Utf8(path);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}
