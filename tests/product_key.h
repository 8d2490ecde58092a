#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The product's registry key in the 32-bit view of the test machine, removed before and after each test.
class ProductKey {
public:
    static constexpr wchar_t kPath[] = L"Software\\ZERMIK\\ヴァルテナ";

    ProductKey() { Remove(); }
    ~ProductKey() { Remove(); }
    ProductKey(const ProductKey&) = delete;
    ProductKey& operator=(const ProductKey&) = delete;

    static void Remove();
    static bool Exists(const std::wstring& path);
    static void Create();
    static void SetPath(DWORD type, const std::vector<BYTE>& data);
    static void SetPath(const std::wstring& text);  // REG_SZ with its NUL
};

// The UTF-16 bytes of text, with its terminating NUL when withNul.
std::vector<BYTE> Utf16Bytes(const std::wstring& text, bool withNul = true);
