#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include "common/handles.h"
#include "update/held_folder.h"

namespace {

// Only Windows tells owners apart: Wine gives every file its one user. The rule is checked here as a decision;
// under Wine, a drive mounted in a folder is a link that the running user owns, which the drive tests follow.
TEST(HeldFolder, FollowsOnlyAnAdministratorsLink) {
    const wchar_t* const runningUser = L"S-1-5-21-1-2-3-1001";
    const struct {
        const wchar_t* owner;
        bool trusted;
    } cases[] = {
        {L"S-1-5-32-544", true},                                                    // Administrators
        {L"S-1-5-18", true},                                                        // SYSTEM
        {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},  // TrustedInstaller
        {runningUser, true},
        {L"S-1-5-32-545", false},         // Users
        {L"S-1-5-11", false},             // Authenticated Users
        {L"S-1-5-21-1-2-3-1002", false},  // another user
    };
    PSID user = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(runningUser, &user));
    const UniqueHLocal<void> ownedUser(user);
    for (const auto& c : cases) {
        PSID owner = nullptr;
        ASSERT_TRUE(ConvertStringSidToSidW(c.owner, &owner));
        const UniqueHLocal<void> ownedOwner(owner);
        EXPECT_EQ(IsTrustedLinkOwner(owner, user), c.trusted) << testing::PrintToString(std::wstring(c.owner));
    }
}

}  // namespace
