#include <gtest/gtest.h>

#include <windows.h>

#include "common/handles.h"
#include "product_key.h"
#include "update/install_path.h"

namespace {

// The program users get is 32-bit; on 64-bit Windows it runs under WoW64.
TEST(ShippedBuild, RunsUnderWow64) {
#ifdef _WIN64
    GTEST_SKIP() << "the 64-bit test build runs natively; the 32-bit leg runs this on the shipped build";
#else
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64)) << GetLastError();
    EXPECT_TRUE(wow64) << "the 32-bit build is not running under WoW64";
#endif
}

// The installer of a 32-bit product writes the 32-bit view, stored under Wow6432Node: that is the key read,
// not one of the same name in the 64-bit view.
TEST(InstallPathKey, IsReadFromThe32BitView) {
    const ProductKey key;
    ProductKey::SetPath(L"C:\\32-bit view");
    HKEY stored = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\ZERMIK\\ヴァルテナ", 0,
                            KEY_READ | KEY_WOW64_64KEY, &stored),
              ERROR_SUCCESS)
        << "the 32-bit view's key is not under Wow6432Node";
    const UniqueRegKey storedKey(stored);

    HKEY native = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKey::kPath, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, &native, nullptr),
              ERROR_SUCCESS);
    const UniqueRegKey nativeKey(native);
    const std::wstring other = L"C:\\64-bit view";
    RegSetValueExW(native, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                   static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)));

    const std::wstring read = GetInstPath();
    RegDeleteTreeW(native, nullptr);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\ZERMIK\\ヴァルテナ", KEY_WOW64_64KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\ZERMIK", KEY_WOW64_64KEY, 0);
    EXPECT_EQ(read, L"C:\\32-bit view");
}

}  // namespace
