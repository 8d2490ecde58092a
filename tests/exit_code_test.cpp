#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "common/app_error.h"
#include "program/exit_code.h"

namespace {

struct ExitCodeCase {
    const char* name;
    std::function<void()> fail;
    DWORD exitCode;
};

void PrintTo(const ExitCodeCase& c, std::ostream* out) { *out << c.name; }

// The codes deployment tools read, written out: a wrong constant behind a name would show here.
const ExitCodeCase kExitCodes[] = {
    {"PathUnreadable", [] { throw ERegistryException(L"x"); }, 1610},
    {"NotInstalled", [] { throw ENotInstalled(L"x"); }, 1605},
    {"InstallationBusy", [] { throw EInstallationBusy(L"x", ERROR_TIMEOUT); }, 1618},
    {"Damaged", [] { throw EUpdateDamaged(L"x"); }, 1392},
    {"UpdateFileMissing", [] { throw EUpdateFileMissing(L"x"); }, 2},
    // The folder itself could not be read: its own reason, not "missing".
    {"SourceFolderUnreadable", [] { throw EUpdateFileMissing(L"x", ERROR_ACCESS_DENIED); }, 5},
    {"CopyFailedWithItsCode", [] { throw EUpdateError(L"x", ERROR_DISK_FULL); }, 112},
    {"StoppedByTheUser", [] { throw EUpdateStopped(L"x", ERROR_CANCELLED); }, 1223},
    {"FailureWithoutACode", [] { throw EUpdateError(L"x"); }, 1603},
};

class ExitCode : public testing::TestWithParam<ExitCodeCase> {};

TEST_P(ExitCode, IsTheInstallersCodeForTheFailure) {
    try {
        GetParam().fail();
        FAIL() << "nothing thrown";
    } catch (const AppError& e) {
        EXPECT_EQ(ExitCodeFor(e), GetParam().exitCode);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitCode, testing::ValuesIn(kExitCodes),
                         [](const testing::TestParamInfo<ExitCodeCase>& info) { return info.param.name; });

}  // namespace
