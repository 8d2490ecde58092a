#include "common/system_message.h"

#include "common/handles.h"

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
