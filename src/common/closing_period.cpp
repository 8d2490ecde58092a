#include "common/closing_period.h"

#include <windows.h>

#include <string_view>

namespace {

constexpr UINT kShiftJisCodePage = 932;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

std::string_view::value_type FirstCp932Byte(std::wstring_view character) {
    char bytes[4] = {};
    WideCharToMultiByte(kShiftJisCodePage, 0, character.data(), static_cast<int>(character.size()), bytes,
                        static_cast<int>(std::size(bytes)), nullptr, nullptr);
    return bytes[0];
}

}  // namespace

std::wstring WithClosingPeriod(const std::wstring& message) {
    if (message.empty()) return message;
    const size_t lastLength = message.size() >= 2 && IsHighSurrogate(message[message.size() - 2]) ? 2 : 1;
    const auto firstByte =
        static_cast<unsigned char>(FirstCp932Byte(std::wstring_view(message).substr(message.size() - lastLength)));
    return firstByte > '.' ? message + L"." : message;
}
