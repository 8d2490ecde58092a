/*
 * Checks the drive part and source folder worked out from a current directory, using a table of
 * path strings, then reads back a real current directory longer than 260 characters.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "scratch_folder.h"
#include "update/source_folder.h"

namespace {

struct FolderCase {
    const char* name;
    std::wstring currentDirectory;
    std::wstring drivePart;
    // The current directory with one separator at its end: added to C:\Upd, not doubled on E:\.
    std::wstring sourceFolder;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

// 303 characters, past the 260 of MAX_PATH.
const std::wstring kLongFolder = L"C:\\" + std::wstring(300, L'a');

const FolderCase kFolderCases[] = {
    {"DriveFolder", L"C:\\Upd", L"C:", L"C:\\Upd\\"},
    {"DriveRoot", L"E:\\", L"E:", L"E:\\"},
    {"ShareFolder", L"\\\\srv\\share\\upd", L"\\\\srv\\share", L"\\\\srv\\share\\upd\\"},
    {"ShareRoot", L"\\\\srv\\share", L"\\\\srv\\share", L"\\\\srv\\share\\"},
    {"ShareRootWithSeparator", L"\\\\srv\\share\\", L"\\\\srv\\share", L"\\\\srv\\share\\"},
    // 表 is 0x95 0x5C in code page 932: its second byte must not count as a separator.
    {"ShareEndingInTrailByte5C", L"\\\\srv\\表", L"\\\\srv\\表", L"\\\\srv\\表\\"},
    {"LongerThan260", kLongFolder, L"C:", kLongFolder + L"\\"},
};

class SourceFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(SourceFolder, EndsInOneSeparator) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(DrivePart(c.currentDirectory), c.drivePart);
    EXPECT_EQ(SourceFolderOf(c.currentDirectory), c.sourceFolder);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceFolder, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

TEST(CurrentDirectory, ReadsALongJapaneseFolderWhole) {
    ScratchFolder scratch;
    std::wstring deep = scratch.Path();
    // Each pass adds 12 characters, so the path ends between 301 and 312 long.
    while (deep.size() <= 300) {
        deep += L"\\アップデート用フォルダ";
        // CreateDirectoryW makes only the last component, hence one level per pass; the prefix
        // lifts the MAX_PATH limit.
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << GetLastError();
    }
    // Declared after scratch, so destroyed before it: Windows won't remove a process's current
    // directory.
    const CurrentDirectoryScope inside(deep);
    EXPECT_EQ(CurrentDirectory(), deep);
}

}  // namespace
