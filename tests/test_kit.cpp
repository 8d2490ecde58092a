/*
 * Builds update kits in memory for the tests, writes them behind a copy of update.exe, and runs
 * the updater's own reading, installing and checking code on them. A kit starts as entries paired
 * with stored bytes; its offsets, stored sizes and length stay unset until Appended lays them out,
 * so a test can alter the parts first. The functions at the end take the path of a written kit, or
 * a source read from one, and turn the outcome into a value to compare.
 */
#include "test_kit.h"

#include <zstd.h>

#include <cstring>
#include <stdexcept>

#include "build_folder.h"
#include "kit/kit_check.h"
#include "kit/kit_maker_error.h"
#include "kit/sha256_of.h"
#include "run_error.h"
#include "scratch_folder.h"
#include "update/carried_update.h"
#include "update/held_folder.h"
#include "update/update_run.h"

namespace {

// Size and hash describe the content as installed, before any compression. Offset and stored size
// stay zero here, since Appended sets them.
KitEntry EntryFor(const char* name, const std::string& content, uint32_t method) {
    KitEntry entry{};
    std::strncpy(entry.name, name, sizeof(entry.name));
    entry.installedSize = content.size();
    entry.method = method;
    entry.sha256 = Sha256Of(content);
    return entry;
}

template <typename T>
void Append(std::string& bytes, const T& part) {
    bytes.append(reinterpret_cast<const char*>(&part), sizeof(part));
}

}  // namespace

std::string ZstandardFrameWith(const std::string& content, const std::function<void(ZSTD_CCtx*)>& set) {
    ZSTD_CCtx* const context = ZSTD_createCCtx();
    if (!context) throw std::runtime_error("ZSTD_createCCtx failed");
    set(context);
    // ZSTD_compressBound gives the worst-case size, so the frame fits even when content does not
    // compress; the resize below cuts it to the bytes written.
    std::string frame(ZSTD_compressBound(content.size()), '\0');
    const size_t size = ZSTD_compress2(context, frame.data(), frame.size(), content.data(), content.size());
    // Freed before the result is checked, so that a failed compression releases the context too.
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(size)) throw std::runtime_error(ZSTD_getErrorName(size));
    frame.resize(size);
    return frame;
}

std::string ZstandardFrame(const std::string& content) {
    return ZstandardFrameWith(content, [](ZSTD_CCtx* context) {
        ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 19);
        ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, kZstandardWindowLogMax);
    });
}

namespace {

TestKit KitOf(std::vector<KitEntry> entries, std::vector<std::string> contents) {
    TestKit kit;
    std::memcpy(kit.header.magic, kKitMagic, sizeof(kKitMagic));
    kit.header.version = kKitVersion;
    // Matches the two entries both callers pass. Appended writes this count as it stands, so a
    // test that adds or removes entries must change it as well.
    kit.header.entryCount = 2;
    kit.entries = std::move(entries);
    kit.contents = std::move(contents);
    return kit;
}

}  // namespace

TestKit ZstandardKitCarrying(const std::string& scr, const std::string& msg) {
    return KitOf({EntryFor("SCR.ifx", scr, kKitZstandard), EntryFor("MSG.dat", msg, kKitZstandard)},
                 {ZstandardFrame(scr), ZstandardFrame(msg)});
}

TestKit KitCarrying(const std::string& scr, const std::string& msg) {
    return KitOf({EntryFor("SCR.ifx", scr, kKitZstandard), EntryFor("MSG.dat", msg, kKitStored)},
                 {ZstandardFrame(scr), msg});
}

std::string TestKit::Appended() const {
    // Offsets count from the start of the kit header, not of the whole file, and the first content
    // follows the table directly.
    uint64_t offset = sizeof(KitHeader) + entries.size() * sizeof(KitEntry);
    std::string table;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Works on a copy, so the kit can be changed and laid out again; an offset or stored size
        // set by a test is overwritten.
        KitEntry entry = entries[i];
        entry.offset = offset;
        entry.storedSize = contents[i].size();
        offset += contents[i].size();
        Append(table, entry);
    }
    // Rounds the length up to a multiple of 8: an offset of 1003 gets 5 bytes, while 1000 gets
    // none because of the outer remainder.
    const uint64_t padding = (8 - offset % 8) % 8;
    KitHeader laidOut = header;
    laidOut.length = offset + padding;
    std::string bytes;
    Append(bytes, laidOut);
    bytes += table;
    for (const std::string& content : contents) bytes += content;
    return bytes + std::string(padding, '\0');
}

void TestKit::Write(const std::wstring& path, const std::string& appended) {
    WriteWholeFile(path, ReadWholeFile(BuildFolder() + L"\\update.exe") + appended);
}

std::optional<UpdateSource> CarriedSourceOf(const std::wstring& path) {
    UniqueFile kit(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!kit) throw std::runtime_error("cannot open the kit");
    return CarriedSource(std::move(kit), path);
}

std::optional<AppError> InstallKit(const std::wstring& path, const std::wstring& installFolder,
                                   const UpdateSteps& steps) {
    return ErrorOf([&] {
        const std::optional<UpdateSource> source = CarriedSourceOf(path);
        if (!source) throw AppError(L"(the kit was taken for the plain program)", kExitFailed);
        InstallUpdate(*source, installFolder, steps);
    });
}

std::vector<UpdateContent> ContentsFor(const UpdateSource& source, const std::wstring& folder) {
    const UpdateSteps steps;
    RunProgress progress{steps};
    return ContentsToInstall(source, HeldFolder(folder), progress);
}

// Only a KitMakerError counts as a refusal; any other exception, such as one from reading the
// file, passes on to the test.
std::optional<std::string> MakerRefusalOf(const std::wstring& path, const std::vector<std::wstring>& earlier) {
    const std::string bytes = ReadWholeFile(path);
    try {
        CheckKit(bytes, "update-kit.exe", std::nullopt, {earlier.begin(), earlier.end()});
        return std::nullopt;
    } catch (const KitMakerError& refusal) {
        return refusal.what();
    }
}
