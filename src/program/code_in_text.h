#pragma once

#include <windows.h>

#include <string_view>

// The exit codes a text states by hand, checked against the codes the program gives when it is compiled: the
// texts stay as they are written, and cannot drift from the codes.

// A code's decimal digits.
struct CodeDigits {
    wchar_t digits[10] = {};
    size_t size = 0;

    constexpr explicit CodeDigits(DWORD code) {
        do {
            for (size_t i = size; i > 0; --i) digits[i] = digits[i - 1];
            digits[0] = static_cast<wchar_t>(L'0' + code % 10);
            ++size;
            code /= 10;
        } while (code != 0);
    }
    constexpr std::wstring_view View() const { return {digits, size}; }
};

// Whether text has a line that begins with code and the ideographic space, as the help's list of codes does.
constexpr bool ListsCode(std::wstring_view text, DWORD code) {
    const std::wstring_view digits = CodeDigits(code).View();
    for (size_t at = text.find(digits); at != std::wstring_view::npos; at = text.find(digits, at + 1)) {
        if ((at == 0 || text[at - 1] == L'\n') && text.substr(at + digits.size()).starts_with(L'\u3000')) return true;
    }
    return false;
}

// Whether text ends with a space and code, as a log line that gives its exit code does.
constexpr bool EndsWithCode(std::wstring_view text, DWORD code) {
    const std::wstring_view digits = CodeDigits(code).View();
    return text.ends_with(digits) && text.substr(0, text.size() - digits.size()).ends_with(L' ');
}
