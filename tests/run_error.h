#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>

#include "common/app_error.h"

// The error a run ended with, or nothing when it succeeded.
inline std::optional<AppError> ErrorOf(const std::function<void()>& run) {
    try {
        run();
        return std::nullopt;
    } catch (const AppError& e) {
        return e;
    }
}

// The system's reason for each error the tests provoke, as Windows words it in Japanese (and Wine 8 and 10
// word it alike): written here, not asked of the system through the program's own code.
inline std::wstring SystemReason(DWORD code) {
    switch (code) {
    case ERROR_PATH_NOT_FOUND:
        return L"パスが見つかりません。";
    case ERROR_ACCESS_DENIED:
        return L"アクセスが拒否されました。";
    case ERROR_SHARING_VIOLATION:
        return L"共有違反です。";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return L"ファイルはすでに存在します。";
    case ERROR_DISK_FULL:
        return L"ディスクがいっぱいです。";
    default:
        return L"(no text written for error " + std::to_wstring(code) + L")";
    }
}

// A SHA-256 as the program's texts write it, 64 lowercase hexadecimal digits: spelled here, not by the program's
// own code.
inline std::wstring HexText(const std::array<uint8_t, 32>& digest) {
    std::wstring text;
    for (const uint8_t byte : digest) {
        wchar_t digits[3] = {};
        swprintf(digits, std::size(digits), L"%02x", byte);
        text += digits;
    }
    return text;
}

// What the program carries of name is damaged: the download must be made again.
inline std::wstring DamagedMessage(const std::wstring& name) {
    return L"'" + name + L"' が壊れています\nアップデートをダウンロードし直してください";
}

// A file that could not be copied, and the system's reason.
inline std::wstring CopyFailure(const std::wstring& name, DWORD code) {
    return L"'" + name + L"' のコピーに失敗しました\n" + SystemReason(code);
}
