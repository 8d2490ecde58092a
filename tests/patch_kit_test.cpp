// A kit that carries patches, made by the kit maker from two earlier versions and installed in process: from
// either version it installs the update; over the update itself it writes nothing; over anything else it changes
// nothing and says the update is for another version; a patch that is damaged, or decodes against another base
// than its table says, ends as damaged before any installed file changes.
#include <gtest/gtest.h>

#include <zstd.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "common/app_error.h"
#include "common/handles.h"
#include "format/frame_decoding.h"
#include "installation.h"
#include "kit/kit_appendix.h"
#include "kit/sha256_of.h"
#include "run_error.h"
#include "scratch_folder.h"
#include "test_kit.h"
#include "update/carried_update.h"
#include "update/content_stream.h"
#include "update/update_errors.h"
#include "update/update_run.h"

namespace {

// Bytes that do not repeat, so that only a patch makes them small.
std::string NoiseOf(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

// The next version of content: a stretch changed and a stretch inserted, as an update changes a file.
std::string NextVersion(std::string content, unsigned seed) {
    const size_t at = content.size() / 3;
    content.replace(at, 100, NoiseOf(100, seed));
    content.insert(2 * content.size() / 3, NoiseOf(3000, seed + 1));
    return content;
}

struct Version {
    std::string scr;
    std::string msg;
    Contents Files() const { return {{L"SCR.ifx", scr}, {L"MSG.dat", msg}}; }
};

const Version kV1{NoiseOf(300 * 1024, 1), NoiseOf(70 * 1024, 2)};
const Version kV2{NextVersion(kV1.scr, 3), NextVersion(kV1.msg, 4)};
const Version kV3{NextVersion(kV2.scr, 5), NextVersion(kV2.msg, 6)};

std::wstring OtherVersionMessage(const std::wstring& name, const std::string& found) {
    return L"このアップデートは別のバージョン用です\n'" + name + L"' はどのバージョンとも一致しません（" +
           std::to_wstring(found.size()) + L" バイト、SHA-256 " + HexText(Sha256Of(found)) +
           L"）\nフルアップデートをダウンロードしてください";
}

// Which file the name now holds: another after a rename over it.
uint64_t FileIdOf(const std::wstring& path) {
    const UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !GetFileInformationByHandle(file.get(), &information)) throw std::runtime_error("no file id");
    return (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

// content as a Zstandard frame made against base, with parameters set on the context first.
template <typename Set>
std::string PatchFrame(const std::string& content, const std::string& base, Set set) {
    return ZstandardFrameWith(content, [&](ZSTD_CCtx* context) {
        set(context);
        ZSTD_CCtx_refPrefix(context, base.data(), base.size());
    });
}

// A kit of kV3's SCR.ifx whole and of MSG.dat as frame, a patch from base to content.
TestKit KitPatchingMsg(const std::string& content, const std::string& base, std::string frame) {
    TestKit kit = KitCarrying(kV3.scr, kV3.msg);
    KitEntry& msg = kit.entries[1];
    msg.method = kKitZstandardPatch;
    msg.installedSize = content.size();
    msg.sha256 = Sha256Of(content);
    msg.baseSize = base.size();
    msg.baseSha256 = Sha256Of(base);
    kit.contents[1] = std::move(frame);
    return kit;
}

class PatchKit : public testing::Test {
protected:
    // The kit of kV3 as the maker makes it, patched from each of bases.
    void WriteKit(const std::vector<const Version*>& bases) const {
        KitFile scr{"SCR.ifx", kV3.scr, {}};
        KitFile msg{"MSG.dat", kV3.msg, {}};
        for (const Version* base : bases) {
            scr.bases.push_back(base->scr);
            msg.bases.push_back(base->msg);
        }
        TestKit::Write(kit_, KitAppendix({scr, msg}, {}));
    }

    void Install(const Contents& files) const {
        for (const auto& [name, content] : files)
            WriteWholeFile(installation_.folders().install + L"\\" + name, content);
    }

    // The run's error, or nothing when it succeeded; upToDate gets the files it left as they were.
    std::optional<AppError> InstallFromKit(std::vector<std::wstring>* upToDate = nullptr,
                                           UpdateSteps steps = {}) const {
        if (upToDate) steps.alreadyInstalled = [upToDate](const std::wstring& name) { upToDate->push_back(name); };
        return InstallKit(kit_, installation_.folders().install + L"\\", steps);
    }

    std::wstring Installed(const wchar_t* name) const { return installation_.folders().install + L"\\" + name; }

    Installation installation_;
    ScratchFolder download_;
    const std::wstring kit_ = download_.Path() + L"\\update-kit.exe";
};

TEST_F(PatchKit, InstallsOverEitherEarlierVersion) {
    WriteKit({&kV1, &kV2});
    for (const Version* installed : {&kV1, &kV2}) {
        SCOPED_TRACE(installed == &kV1 ? "over version 1" : "over version 2");
        Install(installed->Files());

        const auto error = InstallFromKit();

        ASSERT_FALSE(error) << testing::PrintToString(error->Message());
        EXPECT_EQ(FolderContents(installation_.folders().install), kV3.Files());
    }
}

// While a patch decodes against the installed file, nobody may write that file: it is read sharing reading only.
TEST_F(PatchKit, NobodyWritesTheBaseWhileThePatchReadsIt) {
    WriteKit({&kV2});
    Install(kV2.Files());
    std::optional<DWORD> writerGot;
    UpdateSteps steps;
    steps.progress = [&](uint64_t, uint64_t) {
        if (writerGot) return;  // the first report, SCR.ifx's base held
        const UniqueFile writer(CreateFileW(Installed(L"SCR.ifx").c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        writerGot = writer ? ERROR_SUCCESS : GetLastError();
    };

    const auto error = InstallFromKit(nullptr, steps);

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_EQ(writerGot, std::optional<DWORD>(ERROR_SHARING_VIOLATION)) << "another program opened the base to write";
    EXPECT_EQ(FolderContents(installation_.folders().install), kV3.Files());
}

// The run's progress counts the installed files it reads for their version, and moves while it reads them; a stop is
// heard there too, before anything is written.
TEST_F(PatchKit, ProgressMovesAndAStopIsHeardWhileTheBasesAreRead) {
    WriteKit({&kV2});
    Install(kV2.Files());
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    UpdateSteps steps;
    steps.progress = [&](uint64_t done, uint64_t total) { reports.emplace_back(done, total); };

    const auto error = InstallFromKit(nullptr, steps);

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    // Both bases read whole, then both new files written.
    const uint64_t work = kV2.scr.size() + kV2.msg.size() + kV3.scr.size() + kV3.msg.size();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::make_pair(uint64_t{256 * 1024}, work)) << "the first report is not of a base";
    EXPECT_EQ(reports.back(), std::make_pair(work, work));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << "the progress went back";

    Install(kV2.Files());
    StopSwitch stopSwitch;
    steps.stopSwitch = &stopSwitch;
    std::optional<bool> stagedWhenStopped;
    steps.progress = [&](uint64_t, uint64_t) {
        if (stagedWhenStopped) return;
        stagedWhenStopped = GetFileAttributesW(Installed(L"SCR.ifx.~new").c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_TRUE(stopSwitch.RequestStop());
    };

    const auto stopped = InstallFromKit(nullptr, steps);

    ASSERT_TRUE(stopped) << "the run was not stopped";
    EXPECT_EQ(stopped->ExitCode(), static_cast<DWORD>(ERROR_CANCELLED));
    EXPECT_EQ(stagedWhenStopped, std::optional<bool>(false)) << "the stop came only once a file was written";
    EXPECT_EQ(FolderContents(installation_.folders().install), kV2.Files());
}

// The base is chosen under the lock, after the repair of an interrupted run: a run stopped once it had replaced
// SCR.ifx with the update's bytes is undone first, and SCR.ifx then patched from what is installed again. Chosen
// before, SCR.ifx would be taken for the update's own and end as version 2 beside a new MSG.dat.
TEST_F(PatchKit, ChoosesTheBaseOnceAnInterruptedRunIsUndone) {
    WriteKit({&kV2});
    Install({{L"SCR.ifx", kV3.scr}, {L"MSG.dat", kV2.msg}});
    WriteWholeFile(Installed(L"SCR.ifx.~old"), kV2.scr);
    WriteWholeFile(Installed(L"MSG.dat.~new"), kV3.msg);

    const auto error = InstallFromKit();

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    // Not printed: the files are hundreds of kilobytes.
    EXPECT_TRUE(FolderContents(installation_.folders().install) == kV3.Files()) << "not the update, or not only";
}

// Over the update itself it writes nothing; over one file of the update's and one of an earlier version, it
// replaces only that one. Each file left as it was keeps its very file, and the run says so.
TEST_F(PatchKit, LeavesWhatIsTheUpdateAlready) {
    const struct {
        const char* what;
        Contents installed;
        std::vector<std::wstring> upToDate;
    } cases[] = {
        {"the update", kV3.Files(), {L"SCR.ifx", L"MSG.dat"}},
        {"SCR.ifx of the update", {{L"SCR.ifx", kV3.scr}, {L"MSG.dat", kV1.msg}}, {L"SCR.ifx"}},
    };
    WriteKit({&kV1, &kV2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.installed);
        std::map<std::wstring, uint64_t> ids;
        for (const std::wstring& name : c.upToDate) ids[name] = FileIdOf(Installed(name.c_str()));
        std::vector<std::wstring> upToDate;

        const auto error = InstallFromKit(&upToDate);

        ASSERT_FALSE(error) << testing::PrintToString(error->Message());
        EXPECT_EQ(FolderContents(installation_.folders().install), kV3.Files());
        EXPECT_EQ(upToDate, c.upToDate);
        for (const auto& [name, id] : ids) EXPECT_EQ(FileIdOf(Installed(name.c_str())), id) << "rewritten";
    }
}

TEST_F(PatchKit, OverAnotherVersionChangesNothing) {
    WriteKit({&kV2});
    std::string scrChanged = kV2.scr;
    scrChanged[1000] ^= 1;
    const struct {
        const char* what;
        Contents installed;
        std::wstring message;
    } cases[] = {
        {"an older version", kV1.Files(), OtherVersionMessage(L"SCR.ifx", kV1.scr)},
        {"one file of an older version",
         {{L"SCR.ifx", kV2.scr}, {L"MSG.dat", kV1.msg}},
         OtherVersionMessage(L"MSG.dat", kV1.msg)},
        {"a file changed by one byte",
         {{L"SCR.ifx", scrChanged}, {L"MSG.dat", kV2.msg}},
         OtherVersionMessage(L"SCR.ifx", scrChanged)},
        {"a file missing",
         {{L"SCR.ifx", kV2.scr}},
         L"このアップデートは別のバージョン用です\n'MSG.dat' が見つかりません\nフルアップデートをダウンロードしてください"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(Installed(L"MSG.dat").c_str());
        Install(c.installed);

        const auto error = InstallFromKit();

        ASSERT_TRUE(error) << "the patches were installed";
        EXPECT_EQ(error->Message(), c.message);
        EXPECT_EQ(error->ExitCode(), static_cast<DWORD>(ERROR_PATCH_TARGET_NOT_FOUND));
        EXPECT_EQ(FolderContents(installation_.folders().install), c.installed);
    }
}

// A patch made against one version whose table names another: decoded against the installed file the table names,
// it gives other bytes than the update's, which the check of every carried file refuses.
TEST_F(PatchKit, APatchThatIsNotOfItsBaseEndsDamaged) {
    KitFile scr{"SCR.ifx", kV3.scr, {kV1.scr}};
    KitFile msg{"MSG.dat", kV3.msg, {kV2.msg}};
    std::string appended = KitAppendix({scr, msg}, {});
    auto* entry = reinterpret_cast<KitEntry*>(appended.data() + sizeof(KitHeader));
    entry->baseSize = kV2.scr.size();
    entry->baseSha256 = Sha256Of(kV2.scr);
    TestKit::Write(kit_, appended);
    Install(kV2.Files());

    const auto error = InstallFromKit();

    ASSERT_TRUE(error) << "the patch was installed";
    EXPECT_EQ(error->Message(), DamagedMessage(L"SCR.ifx"));
    EXPECT_EQ(error->ExitCode(), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    EXPECT_EQ(FolderContents(installation_.folders().install), kV2.Files());
}

TEST_F(PatchKit, ADamagedPatchEndsDamaged) {
    std::string appended = KitAppendix({{"SCR.ifx", kV3.scr, {kV2.scr}}, {"MSG.dat", kV3.msg, {kV2.msg}}}, {});
    const auto* entry = reinterpret_cast<const KitEntry*>(appended.data() + sizeof(KitHeader) + sizeof(KitEntry));
    appended[entry->offset + entry->storedSize / 2] ^= 0x55;
    TestKit::Write(kit_, appended);
    Install(kV2.Files());

    const auto error = InstallFromKit();

    ASSERT_TRUE(error) << "the patch was installed";
    EXPECT_EQ(error->Message(), DamagedMessage(L"MSG.dat"));
    EXPECT_EQ(FolderContents(installation_.folders().install), kV2.Files());
    const std::wstring earlier = download_.Path() + L"\\v2";
    CreateDirectoryW(earlier.c_str(), nullptr);
    for (const auto& [name, content] : kV2.Files()) WriteWholeFile(earlier + L"\\" + name, content);
    const std::optional<std::string> refusal = MakerRefusalOf(kit_, {earlier});
    ASSERT_TRUE(refusal) << "the kit maker's check passed it";
    EXPECT_TRUE(refusal->ends_with("naming MSG.dat")) << *refusal;
}

// A patch's frame that asks the window its table allows a small base (8 MiB, as a whole file's may), and one that
// asks twice as much: the program takes the one and refuses the other, as the maker's check does, whatever the
// library would decode.
TEST_F(PatchKit, APatchWhoseWindowPassesItsBasesIsDamaged) {
    const std::string base = kV2.msg.substr(0, 4096);
    std::string content = base;
    content.replace(2000, 3, "new");
    for (const char windowDescriptor : {'\x68' /* 8 MiB */, '\x70' /* 16 MiB */}) {
        const bool tooLarge = windowDescriptor == '\x70';
        SCOPED_TRACE(tooLarge ? "a window of 16 MiB" : "a window of 8 MiB");
        // A window smaller than the content: magic, descriptor, window, content size, blocks.
        std::string frame = PatchFrame(content, base, [](ZSTD_CCtx* context) {
            ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 10);  // the least Zstandard takes
        });
        frame[5] = windowDescriptor;
        KitPatchingMsg(content, base, frame).WriteTo(kit_);
        const Contents installed{{L"SCR.ifx", kV1.scr}, {L"MSG.dat", base}};
        Install(installed);
        WriteWholeFile(download_.Path() + L"\\MSG.dat", base);

        const auto error = InstallFromKit();

        EXPECT_EQ(MakerRefusalOf(kit_, {download_.Path()}).has_value(), tooLarge) << "the maker's check said otherwise";
        if (tooLarge) {
            ASSERT_TRUE(error) << "the frame was installed";
            EXPECT_EQ(error->Message(), DamagedMessage(L"MSG.dat"));
            EXPECT_EQ(FolderContents(installation_.folders().install), installed);
        } else {
            ASSERT_FALSE(error) << testing::PrintToString(error->Message());
            EXPECT_EQ(FolderContents(installation_.folders().install),
                      (Contents{{L"SCR.ifx", kV3.scr}, {L"MSG.dat", content}}));
        }
    }
}

// The decoder allows the window a patch's table allows, past the library's own default of 128 MiB: a patch against a
// base of 200 MiB whose frame asks 256 MiB, as the maker asks for files of that size, decodes.
TEST(PatchFrameWindow, IsTheTablesNotTheLibrarysDefault) {
    // More than is decoded at a time, as a file of that size is: the library applies no window limit to a frame
    // whose whole content fits the room it is given.
    const std::string content = NoiseOf(64 * 1024, 9);
    std::string frame = ZstandardFrameWith(content, [](ZSTD_CCtx* context) {
        ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 10);  // a window smaller than the content: it is stated
    });
    frame[5] = static_cast<char>((28 - 10) << 3);  // the window descriptor, now 2^28 bytes
    CarriedContent patch;
    patch.storedSize = frame.size();
    patch.installedSize = content.size();
    patch.method = kKitZstandardPatch;
    patch.base.size = 200 << 20;  // the frame refers to none of it: no base need be given
    std::string_view stored = frame;
    FrameDecoding decoding(patch, {}, [&](char* buffer, size_t size) {
        const size_t read = stored.copy(buffer, size);
        stored.remove_prefix(read);
        return read;
    });
    std::string decoded;
    FrameDecoding::Outcome outcome = FrameDecoding::Outcome::kGoOn;
    while (outcome == FrameDecoding::Outcome::kGoOn) {
        char out[4096];
        size_t produced = 0;
        outcome = decoding.Decode(out, sizeof(out), produced);
        decoded.append(out, produced);
    }

    EXPECT_EQ(outcome, FrameDecoding::Outcome::kDone);
    EXPECT_TRUE(decoded == content) << decoded.size() << " bytes decoded";
}

// A base of 64 MiB, mapped whole by the shipped 32-bit program: its patch reaches back to its first bytes.
TEST_F(PatchKit, PatchesA64MiBBase) {
    const std::string base = NoiseOf(64 << 20, 7);
    std::string content = base.substr(base.size() / 2) + base.substr(0, base.size() / 2) + "new";
    // As the maker, at a quick level: a window past the file's size keeps all of the base in reach.
    const std::string frame = PatchFrame(content, base, [](ZSTD_CCtx* context) {
        ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 1);
        ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 27);
        ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1);
    });
    ASSERT_LT(frame.size(), 1u << 20) << "the patch did not reach the base";
    KitPatchingMsg(content, base, frame).WriteTo(kit_);
    Install({{L"SCR.ifx", kV1.scr}, {L"MSG.dat", base}});

    const auto error = InstallFromKit();

    ASSERT_FALSE(error) << testing::PrintToString(error->Message());
    EXPECT_TRUE(ReadWholeFile(Installed(L"MSG.dat")) == content) << "MSG.dat is not the update's";
}

// The worst order, for a patch: every byte was decoded against the base when the reading side finds a byte after
// the frame. Held there, with the hashing side and the writer free to go on, its failure must still win.
TEST_F(PatchKit, AFailureFoundAfterThePatchsLastByteIsNeverTakenForTheEnd) {
    const std::string frame = PatchFrame(kV3.msg, kV2.msg, [](ZSTD_CCtx*) {}) + "x";
    KitPatchingMsg(kV3.msg, kV2.msg, frame).WriteTo(kit_);
    const std::optional<UpdateSource> source = CarriedSourceOf(kit_);
    ASSERT_TRUE(source);
    Install(kV2.Files());
    std::vector<UpdateContent> contents = ContentsFor(*source, installation_.folders().install);
    ASSERT_EQ(contents.size(), 2u);
    WorkerThread reader;
    WorkerThread checker;
    std::atomic<bool> writerHeardTheEnd = false;
    // Runs on the reader once it has failed, before its failure ends the stream.
    const auto holdTheReader = [&] {
        for (int i = 0; i < 30 && !writerHeardTheEnd; ++i) Sleep(10);
    };
    try {
        ContentStream content(contents[1], nullptr, reader, checker, holdTheReader);
        while (content.Next()) {}
        writerHeardTheEnd = true;
        ADD_FAILURE() << "damaged content taken as whole";
    } catch (const EUpdateDamaged&) {}
}

// Tables whose patches break the format's rules, each refused as the table is read, before anything is staged,
// naming what the program names; the maker's check refuses each the same.
struct PatchTableCase {
    const char* name;
    void (*change)(TestKit&);
    const wchar_t* namedFile;
};

void PrintTo(const PatchTableCase& c, std::ostream* out) { *out << c.name; }

// Another patch of MSG.dat, against a base of its own: number bytes longer than the first patch's.
void AddPatch(TestKit& kit, uint8_t number) {
    KitEntry patch = kit.entries[1];
    patch.baseSize += number;
    kit.entries.push_back(patch);
    kit.contents.push_back(kit.contents[1]);
    kit.header.entryCount = static_cast<uint32_t>(kit.entries.size());
}

const PatchTableCase kPatchTables[] = {
    {"ABaseNamedTwice",
     [](TestKit& k) {
         AddPatch(k, 1);
         k.entries.back().baseSize = k.entries[1].baseSize;
     },
     L"MSG.dat"},
    {"PatchesOfOtherBytes",
     [](TestKit& k) {
         AddPatch(k, 1);
         k.entries.back().sha256[0] ^= 1;
     },
     L"MSG.dat"},
    {"SeventeenPatches",
     [](TestKit& k) {
         for (uint8_t i = 1; i <= 16; ++i) AddPatch(k, i);
     },
     L"MSG.dat"},
    {"APatchOfAnEmptyBase", [](TestKit& k) { k.entries[1].baseSize = 0; }, L"MSG.dat"},
    {"AWholeFileThatNamesABase", [](TestKit& k) { k.entries[0].baseSize = 1; }, L"SCR.ifx"},
    {"WholeAndPatched",
     [](TestKit& k) {
         AddPatch(k, 1);
         k.entries.back().method = kKitZstandard;
         k.entries.back().baseSize = 0;
         k.entries.back().baseSha256 = {};
     },
     L"update-kit.exe"},
    // A count that no table holds, never allocated for: the kit is refused as damaged, not out of memory.
    {"EntriesOfAllOnes", [](TestKit& k) { k.header.entryCount = UINT32_MAX; }, L"update-kit.exe"},
};

class PatchTable : public PatchKit, public testing::WithParamInterface<PatchTableCase> {};

TEST_P(PatchTable, IsDamaged) {
    const std::string base = kV2.msg;
    const std::string frame = PatchFrame(kV3.msg, base, [](ZSTD_CCtx*) {});
    TestKit kit = KitPatchingMsg(kV3.msg, base, frame);
    GetParam().change(kit);
    kit.WriteTo(kit_);

    const auto error = ErrorOf([&] { CarriedSourceOf(kit_); });

    ASSERT_TRUE(error) << "the table was taken";
    EXPECT_EQ(error->Message(), DamagedMessage(GetParam().namedFile));
    const std::optional<std::string> refusal = MakerRefusalOf(kit_);
    ASSERT_TRUE(refusal) << "the kit maker's check passed it";
    const std::wstring named = GetParam().namedFile;  // ASCII
    EXPECT_TRUE(refusal->ends_with("naming " + std::string(named.begin(), named.end()))) << *refusal;
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchTable, testing::ValuesIn(kPatchTables),
                         [](const testing::TestParamInfo<PatchTableCase>& info) { return info.param.name; });

}  // namespace
