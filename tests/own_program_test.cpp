// The program's own file, found by its name once and proven to be the file of the running image: another process
// may rename a running program and put another file at its name, and a name that holds another file, or nothing,
// is never taken for the program's; once proven, the handle reads the started kit whatever the name holds later.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "installation.h"
#include "run_error.h"
#include "test_kit.h"
#include "update/carried_update.h"
#include "update/own_program.h"
#include "update/update_run.h"

namespace {

const Contents kStartedKitFiles = {{L"SCR.ifx", "SCR.ifx of the started kit"}, {L"MSG.dat", "MSG.dat of it"}};

// A kit mapped as an image, as the system maps a program it starts: here it stands for the running program.
class StartedKit : public testing::Test {
protected:
    void SetUp() override {
        ZstandardKitCarrying(kStartedKitFiles.at(L"SCR.ifx"), kStartedKitFiles.at(L"MSG.dat")).WriteTo(kit_);
        image_ = LoadLibraryExW(kit_.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(image_) << "the kit was not mapped as an image: " << GetLastError();
    }
    void TearDown() override {
        if (image_) FreeLibrary(image_);
    }

    // LoadLibraryExW: a module mapped as an image resource has its handle tagged in its low bits.
    const void* Image() const {
        return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(image_) & ~uintptr_t{3});
    }

    // Another program renames the started kit, and puts another kit at its name, or nothing.
    void RenameTheKit(bool anotherKitAtItsName) const {
        ASSERT_TRUE(MoveFileW(kit_.c_str(), (kit_ + L".renamed").c_str())) << GetLastError();
        if (anotherKitAtItsName) ZstandardKitCarrying("SCR.ifx of another kit", "MSG.dat of it").WriteTo(kit_);
    }

    Installation installation_;
    ScratchFolder download_;
    const std::wstring kit_ = download_.Path() + L"\\update-kit.exe";
    HMODULE image_ = nullptr;
};

TEST_F(StartedKit, InstallsWhatItCarriesWhateverItsNameHoldsOnceOpened) {
    UniqueFile program = OpenProgramFile(kit_, Image());
    RenameTheKit(true);

    std::optional<UpdateSource> source = CarriedSource(std::move(program), kit_);
    ASSERT_TRUE(source) << "the kit was taken for the plain program";
    const auto error = ErrorOf([&] { InstallUpdate(*source, installation_.folders().install + L"\\"); });

    ASSERT_FALSE(error) << "what was read is not the started kit: " << testing::PrintToString(error->Message());
    EXPECT_EQ(FolderContents(installation_.folders().install), kStartedKitFiles);
}

struct RenamedKitCase {
    const char* name;
    bool anotherKitAtItsName;
    const wchar_t* message;  // its first line: the system's reason follows where there is one
    DWORD systemCode;
};

void PrintTo(const RenamedKitCase& c, std::ostream* out) { *out << c.name; }

const RenamedKitCase kRenamedKits[] = {
    {"AnotherKitAtItsName", true, L"'update-kit.exe' が壊れています", ERROR_FILE_CORRUPT},
    {"NothingAtItsName", false, L"'update-kit.exe' を読み取れません", ERROR_FILE_NOT_FOUND},
};

class RenamedKit : public StartedKit, public testing::WithParamInterface<RenamedKitCase> {};

// Renamed before the program opened its file, as in the moment between a start and the run's first read.
TEST_P(RenamedKit, IsNeverTakenForTheProgram) {
    RenameTheKit(GetParam().anotherKitAtItsName);

    const auto error = ErrorOf([&] { OpenProgramFile(kit_, Image()); });

    ASSERT_TRUE(error) << "the file at the kit's name was taken for the started kit";
    EXPECT_EQ(error->Message().substr(0, error->Message().find(L'\n')), GetParam().message);
    EXPECT_EQ(error->ExitCode(), GetParam().systemCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenamedKit, testing::ValuesIn(kRenamedKits),
                         [](const testing::TestParamInfo<RenamedKitCase>& info) { return info.param.name; });

}  // namespace
