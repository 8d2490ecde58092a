#include "kit/kit_appendix.h"

#include <algorithm>
#include <cstring>

#include "kit/sha256_of.h"
#include "kit/zstandard_frame.h"
#include "update/kit_format.h"

namespace {

template <typename T>
void Append(std::string& bytes, const T& part) {
    bytes.append(reinterpret_cast<const char*>(&part), sizeof(part));
}

}  // namespace

std::string KitAppendix(const std::vector<KitFile>& files) {
    std::string table;
    std::string contents;
    uint64_t offset = sizeof(KitHeader) + files.size() * sizeof(KitEntry);
    for (const KitFile& file : files) {
        std::string frame = ZstandardFrame(file.content);
        const bool framed = frame.size() < file.content.size();
        const std::string_view stored = framed ? std::string_view(frame) : std::string_view(file.content);
        KitEntry entry{};
        std::memcpy(entry.name, file.name.data(), std::min(file.name.size(), sizeof(entry.name)));
        entry.offset = offset + contents.size();
        entry.storedSize = stored.size();
        entry.installedSize = file.content.size();
        entry.method = framed ? kKitZstandard : kKitStored;
        entry.sha256 = Sha256Of(file.content);
        Append(table, entry);
        contents += stored;
    }
    const uint64_t end = offset + contents.size();
    const uint64_t padding = (kKitAlignment - end % kKitAlignment) % kKitAlignment;
    KitHeader header{};
    std::memcpy(header.magic, kKitMagic, sizeof(kKitMagic));
    header.version = kKitVersion;
    header.fileCount = static_cast<uint32_t>(files.size());
    header.length = end + padding;

    std::string appendix;
    Append(appendix, header);
    return appendix + table + contents + std::string(padding, '\0');
}
