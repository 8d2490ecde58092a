/*
 * Creates, fills, probes and deletes registry keys under HKEY_LOCAL_MACHINE; the registry itself
 * is the only state kept between calls. A failed assertion returns only from its helper, so the
 * calling test runs on unless it checks for the failure.
 */
#include "product_key.h"

#include <gtest/gtest.h>

#include "common/handles.h"

namespace {

constexpr REGSAM kView32 = KEY_WOW64_32KEY;

}  // namespace

void ProductKey::Remove() {
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | kView32, &software), ERROR_SUCCESS);
    const UniqueRegKey owned(software);
    // Takes the parent of kPath with all below it. A missing tree is fine, as Remove also runs
    // before a test has created one.
    const LSTATUS status = RegDeleteTreeW(software, L"ZERMIK");
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
}

bool ProductKey::Exists(const std::wstring& path) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView32, &key);
    const UniqueRegKey owned(status == ERROR_SUCCESS ? key : nullptr);
    return status == ERROR_SUCCESS;
}

void ProductKey::Create() {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS | kView32, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const UniqueRegKey owned(key);
}

void ProductKey::SetPath(DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    // Opens the key when it already exists, so SetPath works with or without Create.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS | kView32, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const UniqueRegKey owned(key);
    ASSERT_EQ(RegSetValueExW(key, L"Path", 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
}

void ProductKey::SetPath(const std::wstring& text) { SetPath(REG_SZ, Utf16Bytes(text)); }

std::vector<BYTE> Utf16Bytes(const std::wstring& text, bool withNul) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    // L"ab" gives 6 bytes with the NUL and 4 without; c_str() guarantees that the NUL is there to
    // copy.
    return {bytes, bytes + (text.size() + (withNul ? 1 : 0)) * sizeof(wchar_t)};
}
