#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "common/handles.h"
#include "update/installation_lock.h"
#include "update/update_errors.h"

namespace {

struct NameCase {
    const char* name;
    std::wstring a;
    std::wstring b;
    bool same;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const NameCase kNameCases[] = {
    {"LetterCaseIgnored", L"C:\\Program Files\\Game", L"c:\\PROGRAM FILES\\game", true},
    {"TrailingSeparatorIgnored", L"C:\\Game", L"C:\\Game\\", true},
    {"JapaneseFolder", L"C:\\ゲーム\\ヴァルテナ", L"c:\\ゲーム\\ヴァルテナ\\", true},
    {"OtherFolder", L"C:\\Game", L"C:\\Game2", false},
    {"OtherDrive", L"C:\\Game", L"D:\\Game", false},
    // Longer than a kernel object's name may be: the name must not grow with the folder's.
    {"FolderLongerThanAnObjectName", L"C:\\" + std::wstring(300, L'長'), L"C:\\" + std::wstring(299, L'長'), false},
};

class InstallationLockName : public testing::TestWithParam<NameCase> {};

TEST_P(InstallationLockName, IsOnePerFolder) {
    const NameCase& c = GetParam();
    const std::wstring a = ::InstallationLockName(c.a);
    EXPECT_EQ(a == ::InstallationLockName(c.b), c.same) << testing::PrintToString(a);
    // Seen by the runs of every user and session, not only this one's.
    EXPECT_EQ(a.substr(0, 7), L"Global\\") << testing::PrintToString(a);
    EXPECT_LE(a.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(a.find(L'\\', a.find(L'\\') + 1), std::wstring::npos) << "a \"\\\" after the namespace";
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallationLockName, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

const std::wstring kFolder = L"C:\\ZERMIK\\ロックのテスト";

TEST(InstallationLock, GivesUpWithAClearErrorWhileAnotherRunHoldsIt) {
    const UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread otherRun([&] {
        const InstallationLock lock(kFolder, 1000);
        SetEvent(held.get());
        WaitForSingleObject(release.get(), INFINITE);
    });
    ASSERT_EQ(WaitForSingleObject(held.get(), 10000), WAIT_OBJECT_0);

    const ULONGLONG start = GetTickCount64();
    try {
        const InstallationLock lock(L"c:\\zermik\\ロックのテスト\\", 300);
        ADD_FAILURE() << "took the lock that another run holds";
    } catch (const EInstallationBusy& e) {  // deployment tools read this one as "retry later"
        EXPECT_EQ(e.Message(), L"別のアップデートが実行中のため、アップデートできませんでした");
        EXPECT_EQ(e.SystemCode(), static_cast<DWORD>(ERROR_TIMEOUT));
    }
    // The system's tick moves in steps of up to 16 ms.
    EXPECT_GE(GetTickCount64() - start, 300u - 16u) << "gave up before its wait was over";
    SetEvent(release.get());
    otherRun.join();
}

TEST(InstallationLock, TakesTheLockOfAKilledRun) {
    UniqueKernelHandle abandoned;
    std::thread killedRun([&] {
        // Owned and never released: the thread's end abandons it, as a killed process would.
        abandoned = UniqueKernelHandle(CreateMutexW(nullptr, TRUE, ::InstallationLockName(kFolder).c_str()));
    });
    killedRun.join();
    ASSERT_TRUE(abandoned);

    EXPECT_NO_THROW(const InstallationLock lock(kFolder, 1000));
}

}  // namespace
