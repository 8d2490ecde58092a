#include "common/system_text.h"

#include <string_view>

#include "common/handles.h"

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

std::wstring SystemErrorText(DWORD code) {
    wchar_t* raw = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    const UniqueHLocal<wchar_t> owned(raw);
    if (length == 0) return L"エラー " + std::to_wstring(code);

    std::wstring text(raw, length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    return text;
}

std::wstring WithClosingPeriod(const std::wstring& message) {
    if (message.empty()) return message;
    const size_t lastLength = message.size() >= 2 && IsHighSurrogate(message[message.size() - 2]) ? 2 : 1;
    const auto firstByte =
        static_cast<unsigned char>(FirstCp932Byte(std::wstring_view(message).substr(message.size() - lastLength)));
    return firstByte > '.' ? message + L"." : message;
}
