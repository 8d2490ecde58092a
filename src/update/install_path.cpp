#include "update/install_path.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/handles.h"
#include "update/messages.h"

namespace {

constexpr wchar_t kProductKey[] = L"Software\\ZERMIK\\ヴァルテナ";
// The same name in code page 932: older installers wrote it through the ANSI registry
// functions, which on a non-Japanese system stored it as these bytes read in that system's code page.
constexpr char kProductKeyCp932[] = "Software\\ZERMIK\\\x83\x94\x83\x40\x83\x8b\x83\x65\x83\x69";
constexpr wchar_t kPathValue[] = L"Path";
// The 32-bit view, where a 32-bit installer's key lives; read-only, since the lookup writes nothing.
constexpr REGSAM kKeyAccess = KEY_READ | KEY_WOW64_32KEY;
// A value rewritten while we read it makes us ask for its size again; this many times at most.
constexpr int kReadAttempts = 8;

UniqueRegKey OpenProductKey() {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, kKeyAccess, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKeyCp932, 0, kKeyAccess, &key);
    return status == ERROR_SUCCESS ? UniqueRegKey(key) : UniqueRegKey();
}

std::wstring ExpandEnvironment(const std::wstring& text) {
    std::wstring expanded(text.size() + 1, L'\0');
    for (;;) {
        const DWORD needed =
            ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0) return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.resize(needed);
    }
}

std::wstring ReadPathValue(HKEY key) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        DWORD sizeBytes = 0;
        if (RegQueryValueExW(key, kPathValue, nullptr, nullptr, nullptr, &sizeBytes) != ERROR_SUCCESS ||
            sizeBytes == 0) {
            return {};
        }
        // One character more than the data needs, so an odd byte count or data stored without its NUL still fits.
        std::vector<wchar_t> buffer(sizeBytes / sizeof(wchar_t) + 1, L'\0');
        DWORD readBytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        DWORD type = REG_NONE;
        const LSTATUS status =
            RegQueryValueExW(key, kPathValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &readBytes);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) throw PathUnreadable();
        if (type != REG_SZ && type != REG_EXPAND_SZ) throw PathOfWrongType();

        const auto end = buffer.begin() + std::min<size_t>(readBytes / sizeof(wchar_t), buffer.size());
        const std::wstring path(buffer.begin(), std::find(buffer.begin(), end, L'\0'));
        return type == REG_EXPAND_SZ ? ExpandEnvironment(path) : path;
    }
    throw PathUnreadable();
}

}  // namespace

std::wstring GetInstPath() {
    const UniqueRegKey key = OpenProductKey();
    return key ? ReadPathValue(key.get()) : std::wstring();
}

std::wstring InstalledProductPath() {
    std::wstring path = GetInstPath();
    if (path.empty()) throw NotInstalled();
    return path;
}
