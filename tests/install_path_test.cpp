#include <gtest/gtest.h>

#include <optional>

#include "common/handles.h"
#include "product_key.h"
#include "update/install_path.h"
#include "update/update_errors.h"

namespace {

struct LookupCase {
    const char* name;
    bool createKey;
    std::optional<DWORD> valueType;  // no "Path" value when empty
    std::vector<BYTE> data;
    std::wstring expectedPath;
    std::wstring expectedError;  // empty when the lookup succeeds
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

std::vector<BYTE> Concat(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::wstring kLongPath = L"C:\\" + std::wstring(5000, L'x');

const LookupCase kLookupCases[] = {
    {"NoKey", false, std::nullopt, {}, L"", L""},
    {"NoValue", true, std::nullopt, {}, L"", L""},
    {"String", true, REG_SZ, Utf16Bytes(L"C:\\Game"), L"C:\\Game", L""},
    {"TrailingSeparatorKept", true, REG_SZ, Utf16Bytes(L"C:\\Game\\"), L"C:\\Game\\", L""},
    {"JapaneseFolder", true, REG_SZ, Utf16Bytes(L"C:\\ゲーム\\ヴァルテナ"), L"C:\\ゲーム\\ヴァルテナ", L""},
    {"ExpandStringExpanded", true, REG_EXPAND_SZ, Utf16Bytes(L"%UPDATER_TEST_ROOT%\\Game"), L"D:\\Root\\Game", L""},
    {"SingleNul", true, REG_SZ, {0, 0}, L"", L""},
    {"NulInTheMiddle", true, REG_SZ, Concat(Utf16Bytes(L"C:\\Game"), Utf16Bytes(L"junk")), L"C:\\Game", L""},
    {"NoTerminatingNul", true, REG_SZ, Utf16Bytes(L"C:\\Game", false), L"C:\\Game", L""},
    {"OddByteCount", true, REG_SZ, Concat(Utf16Bytes(L"C:\\Game", false), {'x'}), L"C:\\Game", L""},
    {"LongerThanAnyBuffer", true, REG_SZ, Utf16Bytes(kLongPath), kLongPath, L""},
    {"DwordRejected", true, REG_DWORD, {1, 0, 0, 0}, L"", L"'Path' のデータ型が不正です"},
    {"EmptyBinaryIsEmpty", true, REG_BINARY, {}, L"", L""},
};

class InstallPathLookup : public testing::TestWithParam<LookupCase> {
protected:
    void SetUp() override { ASSERT_TRUE(SetEnvironmentVariableW(L"UPDATER_TEST_ROOT", L"D:\\Root")); }
    ProductKey key_;
};

TEST_P(InstallPathLookup, ReadsPathValue) {
    const LookupCase& c = GetParam();
    if (c.createKey) ProductKey::Create();
    if (c.valueType) ProductKey::SetPath(*c.valueType, c.data);

    if (c.expectedError.empty()) {
        EXPECT_EQ(GetInstPath(), c.expectedPath);
    } else {
        try {
            GetInstPath();
            FAIL() << "no ERegistryException";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), c.expectedError);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallPathLookup, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(InstallPathKey, LookupNeverCreatesTheKey) {
    ProductKey key;
    EXPECT_EQ(GetInstPath(), L"");
    EXPECT_FALSE(ProductKey::Exists(L"Software\\ZERMIK"));
}

// An older installer wrote the key through the ANSI functions with its code-page-932 name; on a system
// of another code page that is a different key from the proper Unicode name, and it must still be found.
TEST(InstallPathKey, FindsKeyThatAnAnsiInstallerCreated) {
    // Under code page 932 both names are one key, and the lookup finds it without its fallback; the test's run
    // under another code page holds this.
    if (GetACP() == 932) GTEST_SKIP() << "the ANSI name is the Unicode one under code page 932";
    ProductKey key;
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZERMIK\\\x83\x94\x83\x40\x83\x8b\x83\x65\x83\x69", 0,
                              nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &raw, nullptr),
              ERROR_SUCCESS);
    const UniqueRegKey ansiKey(raw);
    ASSERT_EQ(RegSetValueExA(raw, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\Game"), 8), ERROR_SUCCESS);

    EXPECT_FALSE(ProductKey::Exists(ProductKey::kPath)) << "the ANSI name is a key of its own here";
    EXPECT_EQ(GetInstPath(), L"C:\\Game");
}

}  // namespace
