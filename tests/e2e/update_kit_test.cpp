// update-kit.exe, the program carrying its update files (tests/make_test_kits.sh makes it with the kit maker, as
// the release makes it): installed from a folder that holds nothing else, with the window and /silent; damaged copies
// stop before anything changes; /verify tells whether the installation is the kit's.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>

#include "common/handles.h"
#include "kit/sha256_of.h"
#include "run_error.h"
#include "scratch_folder.h"
#include "updater_fixture.h"

namespace {

constexpr auto kKitRunTimeout = 100s;

// Wine told to prefer, for update-kit.exe, a native DLL of each name to its own, as winecfg's per-program setting
// does: Wine then takes the first it finds on the program's search path, as Windows does for a DLL that is not one
// of its known DLLs. Taken away after the test.
class NativeDllsPreferred {
public:
    explicit NativeDllsPreferred(std::initializer_list<const wchar_t*> dlls) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (kProgramSettings + L"\\DllOverrides").c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const UniqueRegKey overrides(key);
        constexpr wchar_t kNativeFirst[] = L"native,builtin";
        for (const wchar_t* dll : dlls) {
            EXPECT_EQ(RegSetValueExW(overrides.get(), dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                                     sizeof(kNativeFirst)),
                      ERROR_SUCCESS);
        }
    }
    ~NativeDllsPreferred() { RegDeleteTreeW(HKEY_CURRENT_USER, kProgramSettings.c_str()); }
    NativeDllsPreferred(const NativeDllsPreferred&) = delete;
    NativeDllsPreferred& operator=(const NativeDllsPreferred&) = delete;

private:
    inline static const std::wstring kProgramSettings = L"Software\\Wine\\AppDefaults\\update-kit.exe";
};

class UpdateKit : public UpdaterWindow {
protected:
    void SetUp() override {
        ASSERT_NE(GetFileAttributesW((Kits() + L"\\update-kit.exe").c_str()), INVALID_FILE_ATTRIBUTES)
            << "no kit: the UpdateKit.Make test makes them";
    }

    // A copy of the kit named kitName, alone in a folder of its own, started there.
    LaunchOptions AloneInAFolder(const std::wstring& kitName, const std::wstring& arguments = {}) const {
        const std::wstring program = download_.Path() + L"\\update-kit.exe";
        EXPECT_TRUE(CopyFileW((Kits() + L"\\" + kitName).c_str(), program.c_str(), FALSE));
        return {download_.Path(), SW_SHOWNORMAL, program, arguments};
    }

    // The same, beside update files of another version, as a download folder may hold them: a kit taken for the
    // plain program would install those.
    LaunchOptions BesideLooseFiles(const std::wstring& kitName, const std::wstring& arguments = {}) const {
        for (const wchar_t* name : {L"SCR.ifx", L"MSG.dat"}) {
            WriteWholeFile(download_.Path() + L"\\" + name, "loose file of another version");
        }
        return AloneInAFolder(kitName, arguments);
    }

    static Contents KitFiles() { return FolderContents(Kits() + L"\\files"); }

    ScratchFolder download_;
};

TEST_F(UpdateKit, InstallsWhatItCarriesWithTheWindow) {
    UpdateWithTheWindow(RunningUpdater(AloneInAFolder(L"update-kit.exe")), kKitRunTimeout);
    EXPECT_EQ(Installed(), KitFiles());
}

TEST_F(UpdateKit, InstallsWhatItCarriesSilentlyAndLogsIt) {
    const std::wstring log = download_.Path() + L"\\update.log";
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/silent \"/log=" + log + L"\"")), 0u);
    EXPECT_EQ(Installed(), KitFiles());
    const std::wstring logText = ReadUtf8File(log);
    EXPECT_NE(logText.find(L"アップデート元: " + download_.Path() + L"\\update-kit.exe\r\n"), std::wstring::npos)
        << "the log names another source";
}

// /source names where the update files are, for a kit too: the folder's files are installed, not the kit's.
TEST_F(UpdateKit, TakesTheFolderThatSourceNames) {
    EXPECT_EQ(RunWithoutAWindow(
                  AloneInAFolder(L"update-kit.exe", L"/silent \"/source=" + installation_.folders().source + L"\"")),
              0u);
    EXPECT_EQ(Installed(), kNewInstallation);
}

// Every DLL the program loads as it runs comes from the system folder: DLLs of those names lying beside the kit, as a
// download folder may hold them, never load, in a silent run or in the window.
TEST_F(UpdateKit, LoadsNoDllFromItsOwnFolder) {
    const auto dlls = {L"bcrypt.dll", L"shell32.dll", L"comctl32.dll", L"uxtheme.dll"};
    // Else Wine loads its own of these names wherever the program looks.
    const NativeDllsPreferred nativeFirst({L"bcrypt", L"shell32", L"comctl32", L"uxtheme"});
    for (const wchar_t* dll : dlls) {
        ASSERT_TRUE(
            CopyFileW((BuildFolder() + L"\\marker.dll").c_str(), (download_.Path() + L"\\" + dll).c_str(), TRUE))
            << GetLastError();
    }

    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/silent")), 0u);
    UpdateWithTheWindow(RunningUpdater(AloneInAFolder(L"update-kit.exe")), kKitRunTimeout);

    for (const wchar_t* dll : dlls) {
        const std::wstring mark = download_.Path() + L"\\" + dll + L".loaded";
        EXPECT_EQ(GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES)
            << "loaded from beside the kit: " << testing::PrintToString(dll);
    }
    EXPECT_EQ(Installed(), KitFiles());
}

// The signature covers what the kit carries, and the signed kit still finds it.
TEST_F(UpdateKit, InstallsWhatItCarriesUnderThePublishersSignature) {
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"signed-update-kit.exe", L"/silent")), 0u);
    EXPECT_EQ(Installed(), KitFiles());
}

// Another program (a sync client, a scanner) holds the kit open for reading with delete access while its window is
// up, sharing only reading: the kit still reads its own file, and never takes the loose files beside it instead.
TEST_F(UpdateKit, InstallsWhatItCarriesWhileAnotherProgramHoldsIt) {
    const RunningUpdater updater(BesideLooseFiles(L"update-kit.exe"));
    ASSERT_TRUE(WaitForReadyForm(updater));
    const std::wstring kit = download_.Path() + L"\\update-kit.exe";
    const UniqueFile holder(
        CreateFileW(kit.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder) << "the kit could not be held: " << GetLastError();

    UpdateWithTheWindow(updater, kKitRunTimeout);
    EXPECT_EQ(Installed(), KitFiles());
}

// Another program renames the running kit while its window is up, and puts another kit at its name, or nothing: the
// run installs nothing of what the name now holds, nor the loose files beside the kit, and says why.
struct RenamedKitCase {
    const char* name;
    const wchar_t* kitAtItsName;  // nullptr: nothing
    const wchar_t* message;       // its first line: the system's reason follows where there is one
    const char* logged;
};

void PrintTo(const RenamedKitCase& c, std::ostream* out) { *out << c.name; }

const RenamedKitCase kRenamedKits[] = {
    {"AnotherKitAtItsName", L"empty-SCR.ifx.exe", L"'update-kit.exe' が壊れています",
     "失敗: 終了コード 1392: 'update-kit.exe' が壊れています / "},
    {"NothingAtItsName", nullptr, L"'update-kit.exe' を読み取れません",
     "失敗: 終了コード 2: 'update-kit.exe' を読み取れません / "},
};

class RenamedKit : public UpdateKit, public testing::WithParamInterface<RenamedKitCase> {};

TEST_P(RenamedKit, InstallsNothingOfWhatItsNameHolds) {
    const std::wstring log = download_.Path() + L"\\update.log";
    const RunningUpdater updater(BesideLooseFiles(L"update-kit.exe", L"\"/log=" + log + L"\""));
    ASSERT_TRUE(WaitForReadyForm(updater));
    const std::wstring kit = download_.Path() + L"\\update-kit.exe";
    ASSERT_TRUE(MoveFileW(kit.c_str(), (download_.Path() + L"\\renamed.exe").c_str())) << GetLastError();
    if (GetParam().kitAtItsName) {
        ASSERT_TRUE(CopyFileW((Kits() + L"\\" + GetParam().kitAtItsName).c_str(), kit.c_str(), TRUE));
    }

    PressKeys("Return");
    const HWND box = updater.WaitForWindow(kDialogClass, kKitRunTimeout);
    ASSERT_TRUE(box) << "no error box";
    const std::wstring text = DialogText(box);
    EXPECT_EQ(text.substr(0, text.find(L'\n')), GetParam().message);
    PressKeys("Return");
    EXPECT_EQ(Installed(), kOldInstallation);
    const std::string logText = ReadWholeFile(log);
    EXPECT_NE(logText.find(GetParam().logged), std::string::npos) << logText;
}

INSTANTIATE_TEST_SUITE_P(Cases, RenamedKit, testing::ValuesIn(kRenamedKits),
                         [](const testing::TestParamInfo<RenamedKitCase>& info) { return info.param.name; });

struct DamagedKitCase {
    const char* name;
    const wchar_t* kit;
    const wchar_t* namedFile;  // what the message names
};

void PrintTo(const DamagedKitCase& c, std::ostream* out) { *out << c.name; }

const DamagedKitCase kDamagedKits[] = {
    {"ByteFlippedInTheFirstFile", L"flipped-SCR.ifx.exe", L"SCR.ifx"},
    {"ByteFlippedInTheSecondFile", L"flipped-MSG.dat.exe", L"MSG.dat"},
    {"CutShortInTheFirstFile", L"cut-in-SCR.ifx.exe", L"SCR.ifx"},
    {"CutShortInTheSecondFile", L"cut-in-MSG.dat.exe", L"MSG.dat"},
    {"CutShortInTheTable", L"cut-in-table.exe", L"update-kit.exe"},
    {"CutThreeBytesPastTheImage", L"cut-3-past-image.exe", L"update-kit.exe"},
};

class DamagedKit : public UpdateKit, public testing::WithParamInterface<DamagedKitCase> {
protected:
    std::wstring Message() const {
        return L"'" + std::wstring(GetParam().namedFile) +
               L"' が壊れています\nアップデートをダウンロードし直してください.";
    }
};

// Ends with ERROR_FILE_CORRUPT and a log line, the installation byte for byte as it was and nothing of the run left;
// the update files beside it are never taken instead.
TEST_P(DamagedKit, SilentRunChangesNothing) {
    const std::wstring log = download_.Path() + L"\\update.log";
    EXPECT_EQ(RunWithoutAWindow(BesideLooseFiles(GetParam().kit, L"/silent \"/log=" + log + L"\"")),
              ERROR_FILE_CORRUPT);
    EXPECT_EQ(Installed(), kOldInstallation);
    const std::string logText = ReadWholeFile(log);
    EXPECT_NE(logText.find("失敗: 終了コード 1392"), std::string::npos) << logText;
}

TEST_P(DamagedKit, WindowShowsTheDamage) {
    const RunningUpdater updater(BesideLooseFiles(GetParam().kit));
    ASSERT_TRUE(WaitForReadyForm(updater));
    PressKeys("Return");
    const HWND box = updater.WaitForWindow(kDialogClass, kKitRunTimeout);
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(DialogText(box), Message());
    PressKeys("Return");
    EXPECT_EQ(Installed(), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedKit, testing::ValuesIn(kDamagedKits),
                         [](const testing::TestParamInfo<DamagedKitCase>& info) { return info.param.name; });

// Tables that disagree with what they describe, or name the files wrongly: damaged as well, found before anything
// changes.
const DamagedKitCase kDamagedTables[] = {
    {"FrameDecodesPastItsSize", L"decodes-past-its-size.exe", L"SCR.ifx"},
    {"StreamEndsBeforeItsSize", L"ends-before-its-size.exe", L"SCR.ifx"},
    {"TableNamesAFileTwice", L"names-a-file-twice.exe", L"update-kit.exe"},
    {"TableNamesAnotherFile", L"names-another-file.exe", L"update-kit.exe"},
};

class DamagedTableKit : public DamagedKit {};

TEST_P(DamagedTableKit, SilentRunChangesNothing) {
    const std::wstring log = download_.Path() + L"\\update.log";
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(GetParam().kit, L"/silent \"/log=" + log + L"\"")), ERROR_FILE_CORRUPT);
    EXPECT_EQ(Installed(), kOldInstallation);
    const std::wstring named = GetParam().namedFile;  // ASCII
    const std::string logText = ReadWholeFile(log);
    EXPECT_NE(logText.find("1392: '" + std::string(named.begin(), named.end()) + "' が壊れています"), std::string::npos)
        << logText;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTableKit, testing::ValuesIn(kDamagedTables),
                         [](const testing::TestParamInfo<DamagedKitCase>& info) { return info.param.name; });

// A kit made otherwise than ours: the entries in the other order.
TEST_F(UpdateKit, InstallsWhatAKitOfTheOtherOrderCarries) {
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"other-order.exe", L"/silent")), 0u);
    EXPECT_EQ(Installed(), KitFiles());
}

TEST_F(UpdateKit, VerifyTellsWhetherTheInstallationIsTheKits) {
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/verify")), 1u) << "before the update";
    ASSERT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/silent")), 0u);
    const Contents updated = Installed();
    const std::wstring log = download_.Path() + L"\\verify.log";
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/verify \"/log=" + log + L"\"")), 0u) << "after it";
    EXPECT_NE(
        ReadWholeFile(log).find(" 照合: インストールされているファイルはこのアップデートと同じです: 終了コード 0\r\n"),
        std::string::npos)
        << ReadWholeFile(log);
    EXPECT_EQ(Installed(), updated) << "/verify wrote to the installation";

    const std::wstring installed = installation_.folders().install + L"\\MSG.dat";
    std::string changed = ReadWholeFile(installed);
    changed.back() ^= 1;
    WriteWholeFile(installed, changed);
    DeleteFileW(log.c_str());
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/verify \"/log=" + log + L"\"")), 1u)
        << "one installed file changed";
    EXPECT_NE(ReadWholeFile(log).find(
                  " 照合: インストールされているファイルはこのアップデートと異なります: 終了コード 1\r\n"),
              std::string::npos)
        << ReadWholeFile(log);
}

// An installed file that is not there is not the kit's (1); one that is there but cannot be read cannot be told, and
// ends with the system's reason, naming it: never taken for the kit's, nor for another file.
TEST_F(UpdateKit, VerifyTellsAMissingFileFromOneItCannotRead) {
    ASSERT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/silent")), 0u);
    const std::wstring scr = installation_.folders().install + L"\\SCR.ifx";
    const std::wstring log = download_.Path() + L"\\verify.log";
    {
        const UniqueFile held(CreateFileW(scr.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held) << GetLastError();
        EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/verify \"/log=" + log + L"\"")),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    const std::string logText = ReadWholeFile(log);
    EXPECT_NE(logText.find(" 失敗: 終了コード 32: 'SCR.ifx' を読み取れません / "), std::string::npos) << logText;

    ASSERT_TRUE(DeleteFileW(scr.c_str())) << GetLastError();
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"update-kit.exe", L"/verify")), 1u) << "SCR.ifx is not there";
}

// /verify cannot tell: each reason its own exit code, and nothing written.
struct VerifyFailureCase {
    const char* name;
    const wchar_t* kit;  // nullptr: the plain program, which carries nothing
    void (*arrange)();
    DWORD exitCode;
};

void PrintTo(const VerifyFailureCase& c, std::ostream* out) { *out << c.name; }

const VerifyFailureCase kVerifyFailures[] = {
    {"PlainProgram", nullptr, [] {}, 1639},
    {"NotInstalled", L"update-kit.exe", [] { ProductKey::Remove(); }, 1605},
    {"PathOfWrongType", L"update-kit.exe",
     [] {
         ProductKey::SetPath(REG_DWORD, {1, 0, 0, 0});
     },
     1610},
    {"TableCutShort", L"cut-in-table.exe", [] {}, 1392},
    {"CutThreeBytesPastTheImage", L"cut-3-past-image.exe", [] {}, 1392},
};

class VerifyFailureKit : public UpdateKit, public testing::WithParamInterface<VerifyFailureCase> {};

TEST_P(VerifyFailureKit, EndsWithItsCode) {
    GetParam().arrange();
    LaunchOptions verify = Options();
    verify.arguments = L"/verify";
    if (GetParam().kit) verify = AloneInAFolder(GetParam().kit, L"/verify");
    EXPECT_EQ(RunWithoutAWindow(verify), GetParam().exitCode);
    EXPECT_EQ(Installed(), kOldInstallation);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyFailureKit, testing::ValuesIn(kVerifyFailures),
                         [](const testing::TestParamInfo<VerifyFailureCase>& info) { return info.param.name; });

TEST_F(UpdateKit, InstallsAnEmptyFileItCarries) {
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"empty-SCR.ifx.exe", L"/silent")), 0u);
    EXPECT_EQ(Installed(), FolderContents(Kits() + L"\\empty-files"));
}

// patch-kit.exe: the kit's files as patches from two earlier versions of them, which it installs over either, with
// the window and /silent, and over nothing else.
class PatchKit : public UpdateKit {
protected:
    // The installation holding the files of a folder of the kits.
    void InstalledAs(const wchar_t* version) const {
        for (const auto& [name, content] : FolderContents(Kits() + L"\\" + version))
            WriteWholeFile(installation_.folders().install + L"\\" + name, content);
    }

    // The message of a run over another version, whose SCR.ifx is what the old installation holds.
    static std::wstring OtherVersionMessage() {
        const std::string& found = kOldInstallation.at(L"SCR.ifx");
        return L"このアップデートは別のバージョン用です\n'SCR.ifx' はどのバージョンとも一致しません（" +
               std::to_wstring(found.size()) + L" バイト、SHA-256 " + HexText(Sha256Of(found)) +
               L"）\nフルアップデートをダウンロードしてください";
    }
};

TEST_F(PatchKit, InstallsOverEitherEarlierVersionSilentlyAndLogsIt) {
    for (const wchar_t* version : {L"earlier-1", L"earlier-2"}) {
        SCOPED_TRACE(testing::PrintToString(version));
        InstalledAs(version);
        const std::wstring log = download_.Path() + L"\\update.log";
        DeleteFileW(log.c_str());

        EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"patch-kit.exe", L"/silent \"/log=" + log + L"\"")), 0u);

        EXPECT_EQ(Installed(), KitFiles());
        const std::wstring logText = ReadUtf8File(log);
        for (const auto& [name, content] : KitFiles()) {
            EXPECT_NE(logText.find(L" 置き換え: " + name + L" (" + std::to_wstring(content.size()) + L" バイト)\r\n"),
                      std::wstring::npos)
                << testing::PrintToString(logText);
        }
    }
}

TEST_F(PatchKit, InstallsOverEitherEarlierVersionWithTheWindow) {
    for (const wchar_t* version : {L"earlier-1", L"earlier-2"}) {
        SCOPED_TRACE(testing::PrintToString(version));
        InstalledAs(version);
        UpdateWithTheWindow(RunningUpdater(AloneInAFolder(L"patch-kit.exe")), kKitRunTimeout);
        EXPECT_EQ(Installed(), KitFiles());
    }
}

// Over its own version it leaves every file as it is, and says so.
TEST_F(PatchKit, OverItsOwnVersionChangesNothing) {
    InstalledAs(L"files");
    const std::wstring log = download_.Path() + L"\\update.log";

    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"patch-kit.exe", L"/silent \"/log=" + log + L"\"")), 0u);

    EXPECT_EQ(Installed(), KitFiles());
    const std::wstring logText = ReadUtf8File(log);
    for (const wchar_t* name : {L"SCR.ifx", L"MSG.dat"}) {
        EXPECT_NE(logText.find(L" 変更なし: " + std::wstring(name) + L" はこのアップデートと同じです\r\n"),
                  std::wstring::npos)
            << testing::PrintToString(logText);
    }
    EXPECT_EQ(logText.find(L"置き換え"), std::wstring::npos) << testing::PrintToString(logText);
}

TEST_F(PatchKit, OverAnotherVersionEndsWith1642AndChangesNothing) {
    const std::wstring log = download_.Path() + L"\\update.log";
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"patch-kit.exe", L"/silent \"/log=" + log + L"\"")),
              static_cast<DWORD>(ERROR_PATCH_TARGET_NOT_FOUND));
    EXPECT_EQ(Installed(), kOldInstallation);
    std::wstring logged = L" 失敗: 終了コード 1642: ";
    for (const wchar_t c : OtherVersionMessage()) logged += c == L'\n' ? std::wstring(L" / ") : std::wstring(1, c);
    const std::wstring logText = ReadUtf8File(log);
    EXPECT_NE(logText.find(logged + L".\r\n"), std::wstring::npos) << testing::PrintToString(logText);

    const RunningUpdater updater(AloneInAFolder(L"patch-kit.exe"));
    ASSERT_TRUE(WaitForReadyForm(updater));
    PressKeys("Return");
    const HWND box = updater.WaitForWindow(kDialogClass, kKitRunTimeout);
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(DialogText(box), OtherVersionMessage() + L".");
    PressKeys("Return");
    EXPECT_EQ(Installed(), kOldInstallation);
}

TEST_F(PatchKit, VerifyTellsOnlyItsOwnVersion) {
    InstalledAs(L"earlier-1");
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"patch-kit.exe", L"/verify")), 1u) << "an earlier version";
    InstalledAs(L"files");
    EXPECT_EQ(RunWithoutAWindow(AloneInAFolder(L"patch-kit.exe", L"/verify")), 0u) << "its own version";
}

}  // namespace
