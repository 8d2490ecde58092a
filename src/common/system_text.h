#pragma once

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

// The texts the system gives: a text of any length from a function that writes into a buffer, an error's
// description; and how a message the program shows ends.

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

// The system's own description of a Win32 error code, without its trailing line break.
std::wstring SystemErrorText(DWORD code);

// The message as the error box shows it: with a closing "." unless it is empty or its last character,
// compared by its code-page-932 bytes, is "." or sorts below it.
std::wstring WithClosingPeriod(const std::wstring& message);
