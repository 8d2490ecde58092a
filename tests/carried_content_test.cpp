// What the program carries, read from a kit the test writes and installed in process: a damaged kit of any kind
// ends as damaged, naming what is damaged, before any installed file changes.
#include <gtest/gtest.h>

#include <windows.h>

#include <zstd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <tuple>

#include "common/app_error.h"
#include "common/handles.h"
#include "installation.h"
#include "run_error.h"
#include "test_kit.h"
#include "update/carried_update.h"
#include "update/content_stream.h"
#include "update/update_errors.h"
#include "update/update_run.h"

namespace {

// SCR.ifx repeats itself, so it is compressed, and spans more chunks than go round at once; MSG.dat does not repeat
// itself, so it is kept as it is.
std::string ScrContent() {
    std::string content = "SCR.ifx from the kit\n";
    for (int i = 0; i < 1536 * 1024 + 13; ++i) content += static_cast<char>((i * 7) % 251);
    return content;
}

std::string MsgContent() {
    std::string content = "MSG.dat from the kit\n";
    unsigned state = 12345;
    for (int i = 0; i < 20 * 1024 + 5; ++i) content += static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    return content;
}

const std::string kScr = ScrContent();
const std::string kMsg = MsgContent();

class CarriedContent : public testing::Test {
protected:
    // The run's error, or nothing when it succeeded.
    std::optional<AppError> InstallFromKit(const UpdateSteps& steps = {}) const {
        return InstallKit(kit_, installation_.folders().install + L"\\", steps);
    }

    Installation installation_;
    ScratchFolder download_;
    const std::wstring kit_ = download_.Path() + L"\\update-kit.exe";
};

TEST_F(CarriedContent, InstallsWhatASoundKitCarries) {
    for (const bool bothFrames : {false, true}) {
        SCOPED_TRACE(bothFrames ? "both files as frames" : "MSG.dat as it is");
        (bothFrames ? ZstandardKitCarrying(kScr, kMsg) : KitCarrying(kScr, kMsg)).WriteTo(kit_);
        for (const auto& [name, content] : kOldInstallation)
            WriteWholeFile(installation_.folders().install + L"\\" + name, content);

        const auto error = InstallFromKit();

        ASSERT_FALSE(error) << testing::PrintToString(error->Message());
        EXPECT_EQ(FolderContents(installation_.folders().install), (Contents{{L"SCR.ifx", kScr}, {L"MSG.dat", kMsg}}));
        EXPECT_EQ(MakerRefusalOf(kit_), std::nullopt);
    }
}

// A frame whose last block decodes across the end of a chunk: the decoder still has bytes to give once all its
// stored bytes were read, which is neither damage nor the end.
TEST_F(CarriedContent, InstallsAFrameWhoseLastBlockEndsPastAChunk) {
    const std::string scr = kScr.substr(0, 300000);
    // A flush ends a block: blocks end at 128 KiB, 200000 bytes and 300000 bytes, across 256 KiB.
    ZSTD_CCtx* const context = ZSTD_createCCtx();
    ASSERT_TRUE(context);
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 19);
    ZSTD_CCtx_setPledgedSrcSize(context, scr.size());
    std::string frame(ZSTD_compressBound(scr.size()) + 64, '\0');
    ZSTD_outBuffer out{frame.data(), frame.size(), 0};
    for (const auto& [from, to, end] : {std::tuple{0, 200000, ZSTD_e_flush}, std::tuple{200000, 300000, ZSTD_e_end}}) {
        ZSTD_inBuffer in{scr.data() + from, static_cast<size_t>(to - from), 0};
        ASSERT_EQ(ZSTD_compressStream2(context, &out, &in, end), 0u);
    }
    ZSTD_freeCCtx(context);
    frame.resize(out.pos);
    TestKit kit = KitCarrying(scr, kMsg);
    kit.contents[0] = frame;
    kit.WriteTo(kit_);

    const auto error = InstallFromKit();

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(FolderContents(installation_.folders().install), (Contents{{L"SCR.ifx", scr}, {L"MSG.dat", kMsg}}));
    EXPECT_EQ(MakerRefusalOf(kit_), std::nullopt);
}

struct DamagedContentCase {
    const char* name;
    void (*changeKit)(TestKit&);
    void (*changeAppended)(const TestKit&, std::string&);
    const wchar_t* namedFile;
    bool zstandard = false;    // changes a kit of two Zstandard frames, else one of a frame and a stored file
    bool seenInTable = false;  // refused as the table is read, before anything is staged
};

void PrintTo(const DamagedContentCase& c, std::ostream* out) { *out << c.name; }

constexpr size_t kTableEnd = sizeof(KitHeader) + 2 * sizeof(KitEntry);
// A skippable frame: its magic number, the length of what follows, and that.
const std::string kSkippableFrame("\x50\x2A\x4D\x18\x04\x00\x00\x00skip", 12);

// Entry i of a table as written, to change what the layout fills in.
KitEntry& EntryIn(std::string& appended, size_t i) {
    return *reinterpret_cast<KitEntry*>(appended.data() + sizeof(KitHeader) + i * sizeof(KitEntry));
}

const DamagedContentCase kDamagedContents[] = {
    {"CutShortInTheFirstFile", nullptr,
     [](const TestKit& k, std::string& a) { a.resize(kTableEnd + k.contents[0].size() / 2); }, L"SCR.ifx", false, true},
    {"CutShortInTheSecondFile", nullptr,
     [](const TestKit& k, std::string& a) { a.resize(kTableEnd + k.contents[0].size() + k.contents[1].size() / 2); },
     L"MSG.dat", false, true},
    {"WrongHashInTheFirstFile", [](TestKit& k) { k.entries[0].sha256[5] ^= 1; }, nullptr, L"SCR.ifx"},
    {"WrongHashInTheSecondFile", [](TestKit& k) { k.entries[1].sha256[5] ^= 1; }, nullptr, L"MSG.dat"},
    {"StoredSizeOneLess", [](TestKit& k) { --k.entries[1].installedSize; }, nullptr, L"MSG.dat", false, true},
    {"StoredSizeOneMore", nullptr, [](const TestKit&, std::string& a) { ++EntryIn(a, 1).storedSize; }, L"MSG.dat",
     false, true},
    {"FrameSaysStored", [](TestKit& k) { k.entries[0].method = kKitStored; }, nullptr, L"SCR.ifx", false, true},
    {"StoredSaysFrame", [](TestKit& k) { k.entries[1].method = kKitZstandard; }, nullptr, L"MSG.dat"},
    // 8 was zlib's in versions that were never released.
    {"DeflateMethod", [](TestKit& k) { k.entries[1].method = 8; }, nullptr, L"MSG.dat", false, true},
    {"UnknownMethod", [](TestKit& k) { k.entries[1].method = 1; }, nullptr, L"MSG.dat", false, true},
    {"ZeroFieldSet", [](TestKit& k) { k.entries[1].zero = 1; }, nullptr, L"MSG.dat", false, true},
    // Only the version the maker writes.
    {"Version0", [](TestKit& k) { k.header.version = 0; }, nullptr, L"update-kit.exe", false, true},
    {"Version2", [](TestKit& k) { k.header.version = 2; }, nullptr, L"update-kit.exe", false, true},
    {"Version3", [](TestKit& k) { k.header.version = 3; }, nullptr, L"update-kit.exe", false, true},
    {"Version5", [](TestKit& k) { k.header.version = 5; }, nullptr, L"update-kit.exe", false, true},
    {"CountOfOne", [](TestKit& k) { k.header.entryCount = 1; }, nullptr, L"update-kit.exe", false, true},
    {"CountOfThree", [](TestKit& k) { k.header.entryCount = 3; }, nullptr, L"update-kit.exe", false, true},
    {"MagicChanged", [](TestKit& k) { k.header.magic[3] = 'X'; }, nullptr, L"update-kit.exe", false, true},
    {"CutOneBytePastTheImage", nullptr, [](const TestKit&, std::string& a) { a.resize(1); }, L"update-kit.exe", false,
     true},
    {"CutSevenBytesPastTheImage", nullptr, [](const TestKit&, std::string& a) { a.resize(7); }, L"update-kit.exe",
     false, true},
    {"LongerThanTheFile", nullptr,
     [](const TestKit&, std::string& a) { reinterpret_cast<KitHeader*>(a.data())->length += 8; }, L"update-kit.exe",
     false, true},
    {"BytesAfterTheKit", nullptr, [](const TestKit&, std::string& a) { a += "x"; }, L"update-kit.exe", false, true},
    // Zstandard frames: one frame, in a window of at most 8 MiB, without a dictionary, and nothing else.
    {"CorruptFrame", [](TestKit& k) { k.contents[0][k.contents[0].size() / 2] ^= 0x55; }, nullptr, L"SCR.ifx", true},
    {"FrameCutShort", nullptr, [](const TestKit& k, std::string& a) { a.resize(kTableEnd + k.contents[0].size() / 2); },
     L"SCR.ifx", true, true},
    {"FrameAsksA16MiBWindow", [](TestKit& k) { k.contents[0][5] = 0x70; }, nullptr, L"SCR.ifx", true},
    {"FrameNeedsADictionary",
     [](TestKit& k) {
         k.contents[0][4] |= 0x01;  // a dictionary's number of one byte follows the window descriptor
         k.contents[0].insert(6, 1, '\x2A');
     },
     nullptr, L"SCR.ifx", true},
    {"TwoFrames",
     [](TestKit& k) { k.contents[0] = ZstandardFrame(kScr.substr(0, 1000)) + ZstandardFrame(kScr.substr(1000)); },
     nullptr, L"SCR.ifx", true},
    {"BytesAfterTheFrame", [](TestKit& k) { k.contents[1] += "more"; }, nullptr, L"MSG.dat", true},
    {"SkippableFrameFirst", [](TestKit& k) { k.contents[0] = kSkippableFrame + k.contents[0]; }, nullptr, L"SCR.ifx",
     true},
    {"SkippableFrameAfter", [](TestKit& k) { k.contents[0] += kSkippableFrame; }, nullptr, L"SCR.ifx", true},
    // Nothing but a skippable frame where an empty MSG.dat is due: a decoder that skips it has nothing left over.
    {"OnlyASkippableFrame",
     [](TestKit& k) {
         k = ZstandardKitCarrying(kScr, "");
         k.contents[1] = kSkippableFrame;
     },
     nullptr, L"MSG.dat", true},
    {"FrameSizeOneLess", [](TestKit& k) { --k.entries[0].installedSize; }, nullptr, L"SCR.ifx", true},
    {"FrameSizeOneMore", [](TestKit& k) { ++k.entries[1].installedSize; }, nullptr, L"MSG.dat", true},
    {"FrameSizeOfAllOnes", [](TestKit& k) { k.entries[0].installedSize = UINT64_MAX; }, nullptr, L"SCR.ifx", true,
     true},
    // Where a table says a file's bytes lie, and how many there are, that no kit can hold.
    {"OffsetInsideTheTable", nullptr, [](const TestKit&, std::string& a) { EntryIn(a, 1).offset = sizeof(KitHeader); },
     L"MSG.dat", true, true},
    {"OffsetOnePastTheKit", nullptr, [](const TestKit&, std::string& a) { EntryIn(a, 1).offset = a.size() + 1; },
     L"MSG.dat", true, true},
    {"OffsetThatWrapsWithItsSize", nullptr,
     [](const TestKit&, std::string& a) {
         EntryIn(a, 1).offset = UINT64_MAX - 7;
         EntryIn(a, 1).storedSize = 16;
     },
     L"MSG.dat", true, true},
    {"StoredSizeOfAllOnes", nullptr, [](const TestKit&, std::string& a) { EntryIn(a, 1).storedSize = UINT64_MAX; },
     L"MSG.dat", true, true},
};

class DamagedContent : public CarriedContent, public testing::WithParamInterface<DamagedContentCase> {};

TEST_P(DamagedContent, EndsDamagedAndChangesNothing) {
    const DamagedContentCase& c = GetParam();
    TestKit kit = c.zstandard ? ZstandardKitCarrying(kScr, kMsg) : KitCarrying(kScr, kMsg);
    if (c.changeKit) c.changeKit(kit);
    std::string appended = kit.Appended();
    if (c.changeAppended) c.changeAppended(kit, appended);
    TestKit::Write(kit_, appended);

    if (c.seenInTable) {
        const auto tableError = ErrorOf([&] { CarriedSourceOf(kit_); });
        ASSERT_TRUE(tableError) << "the table was taken";
        EXPECT_EQ(tableError->Message(), DamagedMessage(c.namedFile));
    }
    const auto error = InstallFromKit();

    ASSERT_TRUE(error) << "the damaged kit was installed";
    EXPECT_EQ(error->Message(), DamagedMessage(c.namedFile));
    EXPECT_EQ(error->ExitCode(), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    EXPECT_EQ(FolderContents(installation_.folders().install), kOldInstallation);
    // The kit maker's check refuses it too, naming what the program names.
    const std::optional<std::string> refusal = MakerRefusalOf(kit_);
    ASSERT_TRUE(refusal) << "the kit maker's check passed it";
    const std::wstring& named = c.namedFile;
    EXPECT_TRUE(refusal->ends_with("naming " + std::string(named.begin(), named.end()))) << *refusal;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedContent, testing::ValuesIn(kDamagedContents),
                         [](const testing::TestParamInfo<DamagedContentCase>& info) { return info.param.name; });

// A small frame that says its size, which the decoder would take in one pass without its window limit, is held to
// that limit by its header all the same; and the size it says must be the table's. A frame that says no size at all
// is damaged too, however small: the decoder would set up the whole window it allows for it.
TEST_F(CarriedContent, ASmallFrameThatSaysItsSizeIsHeldToTheWindowLimit) {
    const std::string scr = kScr.substr(0, 100 * 1024);
    const struct {
        char windowDescriptor;
        std::optional<uint32_t> statedSize;
        bool damaged;
    } cases[] = {{'\x68', static_cast<uint32_t>(scr.size()), false} /* 8 MiB */,
                 {'\x70', static_cast<uint32_t>(scr.size()), true} /* 16 MiB */,
                 {'\xA0', static_cast<uint32_t>(scr.size()), true} /* 1 GiB */,
                 {'\x68', static_cast<uint32_t>(scr.size() + 1), true} /* a size the table does not say */,
                 {'\x68', std::nullopt, true} /* no size */};
    for (const auto& c : cases) {
        SCOPED_TRACE("window descriptor " + std::to_string(static_cast<unsigned char>(c.windowDescriptor)) +
                     ", stated size " + (c.statedSize ? std::to_string(*c.statedSize) : "none"));
        TestKit kit = ZstandardKitCarrying(scr, kMsg);
        std::string& frame = kit.contents[0];
        // Made without its size first, so that a window descriptor follows the frame's own descriptor.
        frame = ZstandardFrameWith(
            scr, [](ZSTD_CCtx* context) { ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0); });
        frame[5] = c.windowDescriptor;
        if (c.statedSize) {
            frame[4] |= '\x80';  // a content size of 4 bytes follows the window descriptor
            const uint32_t size = *c.statedSize;
            frame.insert(6, reinterpret_cast<const char*>(&size), sizeof(size));
        }
        kit.WriteTo(kit_);
        for (const auto& [name, content] : kOldInstallation)
            WriteWholeFile(installation_.folders().install + L"\\" + name, content);

        const auto error = InstallFromKit();

        EXPECT_EQ(MakerRefusalOf(kit_).has_value(), c.damaged) << "the kit maker's check said otherwise";
        if (c.damaged) {
            ASSERT_TRUE(error) << "the frame was installed";
            EXPECT_EQ(error->Message(), DamagedMessage(L"SCR.ifx"));
            EXPECT_EQ(FolderContents(installation_.folders().install), kOldInstallation);
        } else {
            ASSERT_FALSE(error) << testing::PrintToString(error->Message());
            EXPECT_EQ(FolderContents(installation_.folders().install),
                      (Contents{{L"SCR.ifx", scr}, {L"MSG.dat", kMsg}}));
        }
    }
}

// A read of the program's own file that fails after its open is a failure with the system's code, never its end
// (which would make the kit cut short, 1392): in its table, and in a content, each through a handle that may not
// read.
TEST_F(CarriedContent, AFailedReadOfTheProgramIsItsCodeNeverTheFileEnding) {
    const auto unreadable = [&] {
        UniqueFile handle(CreateFileW(kit_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(handle) << GetLastError();
        return handle;
    };
    for (const uint32_t scrMethod : {kKitZstandard, kKitStored}) {
        SCOPED_TRACE(scrMethod == kKitStored ? "SCR.ifx as it is" : "SCR.ifx a Zstandard frame");
        TestKit kit = KitCarrying(kScr, kMsg);
        if (scrMethod == kKitStored) {
            kit.entries[0].method = kKitStored;
            kit.contents[0] = kScr;
        }
        kit.WriteTo(kit_);

        const auto tableError = ErrorOf([&] { CarriedSource(unreadable(), kit_); });
        ASSERT_TRUE(tableError) << "a table that could not be read was taken for none";
        EXPECT_EQ(tableError->Message(), L"'update-kit.exe' を読み取れません\n" + SystemReason(ERROR_ACCESS_DENIED));
        EXPECT_EQ(tableError->ExitCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

        std::optional<UpdateSource> source = CarriedSourceOf(kit_);
        ASSERT_TRUE(source);
        source->program = unreadable();
        const auto contentError = ErrorOf([&] { InstallUpdate(*source, installation_.folders().install + L"\\"); });
        ASSERT_TRUE(contentError) << "content that could not be read was installed";
        EXPECT_EQ(contentError->Message(), CopyFailure(L"SCR.ifx", ERROR_ACCESS_DENIED));
        EXPECT_EQ(contentError->ExitCode(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(FolderContents(installation_.folders().install), kOldInstallation);
    }
}

// The reading side fails at once, while the hashing side and the writer wait on it: however the threads meet,
// the writer never hears that the content is whole. Every tenth run holds the failing thread a moment before its
// failure ends the stream, while the others go on.
TEST_F(CarriedContent, AFailedReadIsNeverTakenForTheEnd) {
    constexpr int kRuns = 200;
    TestKit kit = KitCarrying(kScr, kMsg);
    kit.entries[1].method = kKitZstandard;  // MSG.dat as it is, said to be a Zstandard frame
    kit.WriteTo(kit_);
    const std::optional<UpdateSource> source = CarriedSourceOf(kit_);
    ASSERT_TRUE(source);
    WorkerThread reader;
    WorkerThread checker;
    for (int run = 0; run < kRuns; ++run) {
        std::function<void()> hold;
        if (run % 10 == 0) hold = [] { Sleep(20); };
        try {
            std::vector<UpdateContent> contents = ContentsFor(*source, download_.Path());
            ContentStream content(contents[1], nullptr, reader, checker, hold);
            uint64_t bytes = 0;
            while (const Chunk* chunk = content.Next()) bytes += chunk->size;
            FAIL() << "run " << run << ": " << bytes << " bytes of damaged content taken as whole";
        } catch (const EUpdateDamaged&) {}
    }
}

// The worst order: every byte was decoded when the reading side finds what follows the stream. Held there, with the
// hashing side and the writer free to go on, the reader's failure must still win: the writer never hears that the
// content is whole, however long the others have had.
TEST_F(CarriedContent, AFailureFoundAfterTheLastByteIsNeverTakenForTheEnd) {
    TestKit kit = KitCarrying(kScr, kMsg);
    kit.contents[0] += "x";  // a byte after the frame
    kit.WriteTo(kit_);
    const std::optional<UpdateSource> source = CarriedSourceOf(kit_);
    ASSERT_TRUE(source);
    WorkerThread reader;
    WorkerThread checker;
    std::atomic<bool> writerHeardTheEnd = false;
    // Runs on the reader once it has failed, before its failure ends the stream.
    const auto holdTheReader = [&] {
        for (int i = 0; i < 30 && !writerHeardTheEnd; ++i) Sleep(10);
    };
    try {
        std::vector<UpdateContent> contents = ContentsFor(*source, download_.Path());
        ContentStream content(contents[0], nullptr, reader, checker, holdTheReader);
        while (content.Next()) {}
        writerHeardTheEnd = true;
        ADD_FAILURE() << "damaged content taken as whole";
    } catch (const EUpdateDamaged&) {}
}

// A stream left part way (its writer failed or was stopped) ends its work before it is gone: the same worker
// threads then serve the next stream whole.
TEST_F(CarriedContent, AStreamLeftPartWayLeavesItsWorkersFree) {
    constexpr int kRuns = 50;
    KitCarrying(kScr, kMsg).WriteTo(kit_);
    const std::optional<UpdateSource> source = CarriedSourceOf(kit_);
    ASSERT_TRUE(source);
    WorkerThread reader;
    WorkerThread checker;
    for (int run = 0; run < kRuns; ++run) {
        {
            std::vector<UpdateContent> contents = ContentsFor(*source, download_.Path());
            ContentStream leftPartWay(contents[0], nullptr, reader, checker);
            ASSERT_TRUE(leftPartWay.Next());
        }
        std::vector<UpdateContent> contents = ContentsFor(*source, download_.Path());
        ContentStream whole(contents[0], nullptr, reader, checker);
        std::string content;
        while (const Chunk* chunk = whole.Next()) content.append(chunk->bytes.get(), chunk->size);
        ASSERT_EQ(content.size(), kScr.size()) << "run " << run;
        ASSERT_TRUE(content == kScr) << "run " << run;
    }
}

}  // namespace
