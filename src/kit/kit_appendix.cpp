/*
 * Builds the bytes a kit adds after a program's image, in two passes. The first turns each file
 * into one whole content or its patches, whose entries still lack offset and stored size. The
 * second lays the contents out one after another, which has to wait until their number, and so the
 * table's length, is known. The progress callbacks run in the first pass only.
 */
#include "kit/kit_appendix.h"

#include <algorithm>
#include <cstring>

#include "format/kit_format.h"
#include "kit/sha256_of.h"

namespace {

template <typename T>
void Append(std::string& bytes, const T& part) {
    bytes.append(reinterpret_cast<const char*>(&part), sizeof(part));
}

struct Content {
    KitEntry entry{};
    std::string stored;
};

// Makes one content with make, telling making of its progress as what.
template <typename Make>
std::string Made(const KitMaking& making, const std::string& what, uint64_t total, Make make) {
    FrameMaking frame{making.threads, {}};
    if (making.progress) {
        making.progress(what, 0, total);
        // Holds references to this call's arguments, so the frame's callback must not be used once
        // make has returned.
        frame.progress = [&](uint64_t done) { making.progress(what, done, total); };
    }
    return make(frame);
}

// The file's entries and stored bytes, with their offsets still to lay out.
std::vector<Content> ContentsOf(const KitFile& file, const KitMaking& making) {
    KitEntry entry{};
    // A shorter name keeps the NULs of the empty entry after it, which the reader compares as part
    // of the name; a longer one is cut to the field.
    std::memcpy(entry.name, file.name.data(), std::min(file.name.size(), sizeof(entry.name)));
    entry.installedSize = file.content.size();
    entry.sha256 = Sha256Of(file.content);
    std::vector<Content> contents;
    if (file.bases.empty()) {
        std::string frame = Made(making, file.name, file.content.size(),
                                 [&](const FrameMaking& frame) { return ZstandardFrame(file.content, frame); });
        // A frame must be strictly smaller to be used: for a file of 1000 bytes one of 999 is
        // kept, one of 1000 gives way to the file as it is. An empty file is thus stored as it is.
        const bool framed = frame.size() < file.content.size();
        entry.method = framed ? kKitZstandard : kKitStored;
        contents.push_back({entry, framed ? std::move(frame) : file.content});
        if (making.made) making.made(file.name, file.content.size(), contents.back().stored.size());
    }
    for (size_t i = 0; i < file.bases.size(); ++i) {
        const std::string& base = file.bases[i];
        entry.method = kKitZstandardPatch;
        entry.baseSize = base.size();
        entry.baseSha256 = Sha256Of(base);
        // The reader refuses a table that names one base twice for a file, so a repeated base is
        // skipped before the costly compression. The numbers told to the callbacks still count it:
        // bases A, A, B are reported as 1 and 3.
        const bool seen = std::any_of(contents.begin(), contents.end(), [&](const Content& each) {
            return each.entry.baseSize == entry.baseSize && each.entry.baseSha256 == entry.baseSha256;
        });
        if (seen) continue;
        const std::string what = file.name + " from base " + std::to_string(i + 1);
        contents.push_back({entry, Made(making, what, file.content.size(), [&](const FrameMaking& frame) {
                                return ZstandardPatch(file.content, base, frame);
                            })});
        if (making.made) making.made(what, file.content.size(), contents.back().stored.size());
    }
    return contents;
}

}  // namespace

std::string KitAppendix(const std::vector<KitFile>& files, const KitMaking& making) {
    std::vector<Content> contents;
    for (const KitFile& file : files) {
        for (Content& content : ContentsOf(file, making)) contents.push_back(std::move(content));
    }
    std::string table;
    std::string stored;
    // Offsets count from the kit's first byte, not the program file's: the reader adds the image's
    // end to them.
    const uint64_t offset = sizeof(KitHeader) + contents.size() * sizeof(KitEntry);
    for (Content& content : contents) {
        content.entry.offset = offset + stored.size();
        content.entry.storedSize = content.stored.size();
        Append(table, content.entry);
        stored += content.stored;
    }
    const uint64_t end = offset + stored.size();
    // The outer remainder turns a full step into none: with an alignment of 8, an end of 21 gets 3
    // zeros, and an end of 24 gets 0 rather than 8.
    const uint64_t padding = (kKitAlignment - end % kKitAlignment) % kKitAlignment;
    KitHeader header{};
    std::memcpy(header.magic, kKitMagic, sizeof(kKitMagic));
    header.version = kKitVersion;
    header.entryCount = static_cast<uint32_t>(contents.size());
    // The padding counts as part of the kit, so the reader looks for a signature's own zeros only
    // after it.
    header.length = end + padding;

    std::string appendix;
    Append(appendix, header);
    return appendix + table + stored + std::string(padding, '\0');
}
