#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "program/exit_boundary.h"
#include "program/exit_code.h"
#include "scratch_folder.h"
#include "update/messages.h"

namespace {

struct ExitCodeCase {
    const char* name;
    std::function<void()> fail;
    DWORD exitCode;
    const wchar_t* message = nullptr;  // where the failure is not the program's own, which says its own
};

void PrintTo(const ExitCodeCase& c, std::ostream* out) { *out << c.name; }

// The codes deployment tools read, written out: a wrong constant behind a name would show here.
const ExitCodeCase kExitCodes[] = {
    {"PathUnreadable", [] { throw PathUnreadable(); }, 1610},
    {"PathOfWrongType", [] { throw PathOfWrongType(); }, 1610},
    {"NotInstalled", [] { throw NotInstalled(); }, 1605},
    {"InstallationBusy", [] { throw InstallationBusy(); }, 1618},
    {"Damaged", [] { throw UpdateDamaged(L"x"); }, 1392},
    {"OtherVersion", [] { throw PatchBaseMissing(L"x"); }, 1642},
    {"NotUndone", [] { throw RollbackIncomplete(L"x"); }, 1604},
    {"UpdateFileMissing", [] { throw UpdateFileMissing(L"x"); }, 2},
    // The folder itself could not be read: its own reason, not "missing".
    {"SourceFolderUnreadable", [] { throw UpdateFileMissing(L"x", ERROR_ACCESS_DENIED); }, 5},
    {"CopyFailedWithItsCode", [] { throw FileFailure(L"x", ERROR_DISK_FULL); }, 112},
    {"StoppedByTheUser", [] { throw UpdateStopped(); }, 1223},
    // Not the program's own: memory, a thread that cannot start, anything else, each with what it says.
    {"OutOfMemory", [] { throw std::bad_alloc(); }, 8, L"アップデートに失敗しました\n十分なメモリがありません。"},
    {"ThreadCouldNotStart",
     [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }, 1603,
     L"アップデートに失敗しました\nResource temporarily unavailable"},
    {"ForeignException", [] { throw std::runtime_error("not ours"); }, 1603, L"アップデートに失敗しました\nnot ours"},
    {"NotAnException", [] { throw 42; }, 1603, L"アップデートに失敗しました"},
};

class ExitCode : public testing::TestWithParam<ExitCodeCase> {};

TEST_P(ExitCode, IsTheInstallersCodeForTheFailure) {
    try {
        GetParam().fail();
        FAIL() << "nothing thrown";
    } catch (...) {
        const Failure failure = FailureOf(std::current_exception());
        EXPECT_EQ(failure.exitCode, GetParam().exitCode);
        if (GetParam().message) {
            EXPECT_EQ(failure.message, GetParam().message);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitCode, testing::ValuesIn(kExitCodes),
                         [](const testing::TestParamInfo<ExitCodeCase>& info) { return info.param.name; });

// Whatever escapes the program at its start ends it with its code, a line in the log once the command line has named
// one, and the error box once the window is to show.
TEST(ExitBoundary, EndsAForeignExceptionWithItsCodeALogLineAndTheBox) {
    const ScratchFolder folder;
    const std::wstring log = folder.Path() + L"\\update.log";
    ExitBoundary boundary;
    std::wstring shown;

    const DWORD code = boundary.Run([&]() -> DWORD {
        boundary.OpenLog(log);
        boundary.ShowWith([&](const std::wstring& message) { shown = message; });
        throw 42;
    });

    EXPECT_EQ(code, 1603u);
    const std::wstring logText = ReadUtf8File(log);
    EXPECT_NE(logText.find(L" 失敗: 終了コード 1603: アップデートに失敗しました.\r\n"), std::wstring::npos)
        << testing::PrintToString(logText);
    EXPECT_EQ(shown, L"アップデートに失敗しました");
}

// Before the log is named, and with a box that fails in turn, the code is still the failure's.
TEST(ExitBoundary, KeepsTheCodeWithoutALogAndWhenTheBoxFails) {
    ExitBoundary boundary;
    EXPECT_EQ(boundary.Run([]() -> DWORD { throw std::bad_alloc(); }), 8u);
    boundary.ShowWith([](const std::wstring&) { throw std::runtime_error("no box"); });
    EXPECT_EQ(boundary.Run([]() -> DWORD { throw UpdateDamaged(L"x"); }), 1392u);
    EXPECT_EQ(boundary.Run([]() -> DWORD { return 0; }), 0u);
}

}  // namespace
