#pragma once

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

// A text that a system function writes into a buffer of the caller's, whole at any length. write(buffer,
// capacity) answers as GetCurrentDirectoryW does: the text's length when it fitted, the capacity it needs
// (its NUL included) when it did not, 0 on failure; a function that answers a cut text with the capacity
// itself (GetModuleFileNameW) is given twice the room. Nothing on failure, GetLastError() telling why.
template <typename Write>
std::optional<std::wstring> SystemText(Write write) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = write(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) return std::nullopt;
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(std::max<size_t>(length, text.size() * 2));
    }
}
